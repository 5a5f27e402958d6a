# Tests of the crowd information and join dialogs, offscreen on the
# application core's test folder: the real facade and core, Babbro's
# recorder copy recording every request, recording window openers.
# Screenshots go to <build>/screenshots/profiles.
palvo_add_guicore_test(CrowdInfo_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    CrowdInfo_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/profiles")
target_include_directories(CrowdInfo_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                  ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(CrowdInfo_test palvo_data palvo_userdb_template)
