# Tests of the avatar dialog: the crop control and the dialog offscreen on
# the application core's test folder (Babbro records every request),
# ImageMagick's identify reading the uploaded PNG. Screenshots go to
# <build>/screenshots/profiles.
palvo_add_guicore_test(Avatar_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    Avatar_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/profiles")
target_include_directories(Avatar_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(Avatar_test palvo_data palvo_userdb_template)
