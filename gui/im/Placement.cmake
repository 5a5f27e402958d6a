# Placement, top-edge auto-hide, global hot keys; update reminder and notes,
# about box and agreement viewer.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/IMMainPlacement.h
  include/quarv/AboutFrm.h
  src/IMMainPlacement.cpp
  src/AboutFrm.cpp
  src/PlacementRegister.cpp
)
target_link_libraries(PalvoGuiIm PUBLIC Palvo::HotKeys)
