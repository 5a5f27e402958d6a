target_sources(PalvoGuiMedia PRIVATE
  include/quarv/VideoBannerParamFrm.h
  include/quarv/VideoCapParamFrm.h
  src/VideoBannerParamFrm.cpp
  src/VideoCapParamFrm.cpp
  src/VideoDialogsRegister.cpp
)
