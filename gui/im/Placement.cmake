# Placement, top-edge auto-hide, global hot keys; update reminder and notes,
# about box and agreement viewer.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/IMMainPlacement.h
  include/quarv/AboutFrm.h
  include/quarv/LicenseFrm.h
  include/quarv/UpdateReminderFrm.h
  include/quarv/UpdateInfoFrm.h
  src/IMMainPlacement.cpp
  src/AboutFrm.cpp
  src/LicenseFrm.cpp
  src/LinkLabel.cpp
  src/LinkLabel.h
  src/UpdateReminderFrm.cpp
  src/UpdateInfoFrm.cpp
  src/PlacementRegister.cpp
)
target_link_libraries(PalvoGuiIm PUBLIC Palvo::HotKeys)

# The about box shows the version this build was made as, in four parts.
set(PALVO_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND PALVO_VERSION_TEXT ".0")
  else()
    string(APPEND PALVO_VERSION_TEXT ".${PROJECT_VERSION_${part}}")
  endif()
endforeach()
set_property(SOURCE src/AboutFrm.cpp APPEND PROPERTY COMPILE_DEFINITIONS "PALVO_VERSION_TEXT=\"${PALVO_VERSION_TEXT}\"")
