# The options dialog and its pages offscreen on the application core's test
# folder, one program (a file each repeated the fixture's, Qt's and
# GoogleTest's inline code and a link):
#   - the dialog, its registry and navigator, the skin manager and the
#     conflict dialog;
#   - the general, hot-key, sound, update, chat, file-transfer, voice and
#     video, contact and security pages standalone, and the file-transfer
#     settings dialog (a real login gives the per-user settings);
#   - the status, reply, reminder and e-mail pages with their editors (Babbro
#     records every request, the e-mail test answer is injected).
# Screenshots go to <build>/screenshots/options.
palvo_add_guicore_test(Options_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    OptionsDialog_test.cpp
    BasicPages_test.cpp
    StatusPages_test.cpp
  LIBS Palvo::GuiOptions Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/options")
set_target_properties(Options_test PROPERTIES AUTOMOC ON)
target_include_directories(Options_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                ${PROJECT_SOURCE_DIR}/gui/foundation/tests
                                                ${PROJECT_SOURCE_DIR}/gui/startup/login/tests)
target_compile_definitions(Options_test PRIVATE
  PALVO_GUIF_FIXTURES="${PROJECT_SOURCE_DIR}/gui/foundation/tests/fixtures")
add_dependencies(Options_test palvo_data palvo_userdb_template)
