target_sources(PalvoGuiMedia PRIVATE
  include/quarv/AudioSettingsFram.h
  include/quarv/CamCtrlSetTypeFrm.h
  include/quarv/CamCtrlStripIntf.h
  include/quarv/MediaSettingsFrm.h
  include/quarv/MediaViewFactory.h
  include/quarv/TestPatternView.h
  include/quarv/VideoSettingsFram.h
  include/quarv/VideoViewIntf.h
  src/AudioSettingsFram.cpp
  src/CamCtrlSetTypeFrm.cpp
  src/MediaSettingsFrm.cpp
  src/MediaSettingsRegister.cpp
  src/MediaViewFactory.cpp
  src/TestPatternView.cpp
  src/VideoSettingsFram.cpp
)
