# The options dialog, its registry and navigator, the skin manager and the
# conflict dialog offscreen on the application object's test folder, with
# their screenshots under <build>/screenshots/options.
palvo_add_guicore_test(OptionsDialog_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    OptionsDialog_test.cpp
  LIBS Palvo::GuiOptions Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/options")
set_target_properties(OptionsDialog_test PROPERTIES AUTOMOC ON)
target_include_directories(OptionsDialog_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                      ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(OptionsDialog_test palvo_data palvo_userdb_template)
