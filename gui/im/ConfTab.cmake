# The conferences tab and the conference information dialog.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/ConfInfoFrm.h
  include/quarv/IMConfListBox.h
  include/quarv/IMConfListFrame.h
  src/ConfInfoFrm.cpp
  src/ConfTabRegister.cpp
  src/IMConfListBox.cpp
  src/IMConfListFrame.cpp
)
