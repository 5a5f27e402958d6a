# The conferences tab and the conference information dialog.
target_sources(PalvoGuiIm PRIVATE
  src/ConfTabRegister.cpp
)
