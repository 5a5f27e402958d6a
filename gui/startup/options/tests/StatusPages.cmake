# The status, reply, reminder and e-mail pages with their editors, offscreen
# on the application core's test folder (Babbro records every request, the
# e-mail test answer is injected). Screenshots go to <build>/screenshots/options.
palvo_add_guicore_test(OptionsStatusPages_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    StatusPages_test.cpp
  LIBS Palvo::GuiOptions Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/options")
target_include_directories(OptionsStatusPages_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                          ${PROJECT_SOURCE_DIR}/gui/startup/login/tests)
add_dependencies(OptionsStatusPages_test palvo_data palvo_userdb_template)
