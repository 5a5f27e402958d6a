# The general, hot-key, sound, update, chat, file-transfer, voice and video,
# contact and security pages standalone, and the file-transfer settings
# dialog, on the application core's test folder (a real login gives the
# per-user settings). Screenshots go to <build>/screenshots/options.
palvo_add_guicore_test(OptionsBasicPages_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    BasicPages_test.cpp
  LIBS Palvo::GuiOptions Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/options")
target_include_directories(OptionsBasicPages_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                          ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(OptionsBasicPages_test palvo_data palvo_userdb_template)
target_compile_definitions(OptionsBasicPages_test PRIVATE
  PALVO_GUIF_FIXTURES="${PROJECT_SOURCE_DIR}/gui/foundation/tests/fixtures")
