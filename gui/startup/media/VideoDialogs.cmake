target_sources(PalvoGuiMedia PRIVATE
  include/quarv/VideoBannerParamFrm.h
  include/quarv/VideoBannerPreview.h
  include/quarv/VideoCapParamFrm.h
  src/VideoBannerParamFrm.cpp
  src/VideoBannerPreview.cpp
  src/VideoCapParamFrm.cpp
  src/VideoDialogsRegister.cpp
)
