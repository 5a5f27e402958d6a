target_sources(PalvoGuiMedia PRIVATE
  src/MediaSettingsRegister.cpp
)
