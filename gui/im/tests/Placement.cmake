# Placement, hot keys, update and about.

# Offscreen: the auto-hide table and slide on the manual clock, closing and
# minimising, the hot keys on the fake.
palvo_add_test(Placement_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    Placement_test.cpp
  LIBS Palvo::GuiIm Palvo::TestSupport Qt6::Test)
target_include_directories(Placement_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(Placement_test palvo_data)

# Offscreen: the update reminder and notes, the about box and the agreement
# viewer, with their screenshots under <build>/screenshots/main.
palvo_add_test(UpdateAbout_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    UpdateAbout_test.cpp
  LIBS Palvo::GuiIm Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/main")
target_include_directories(UpdateAbout_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
target_compile_definitions(UpdateAbout_test PRIVATE "PALVO_EXPECTED_VERSION=\"${PALVO_VERSION_TEXT}\"")
add_dependencies(UpdateAbout_test palvo_data)

# Under Xvfb with openbox and trayer: the taskbar hint, the slide at the top
# edge, the hot keys pressed with xdotool and held by another X client (the
# program sets the xcb platform itself before its application starts).
palvo_add_test(PlacementX11_test
  SOURCES PlacementX11_test.cpp
  LIBS Palvo::GuiIm Palvo::TestSupport Palvo::GrabKeyClient Qt6::Test)
add_dependencies(PlacementX11_test palvo_data palvo-xselection palvo-grabkey)
