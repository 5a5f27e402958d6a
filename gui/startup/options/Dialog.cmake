target_sources(PalvoGuiOptions PRIVATE
  src/OptionsDialogRegister.cpp
)
