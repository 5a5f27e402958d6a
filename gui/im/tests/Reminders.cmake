# The reminder queue on the application object's test folder: the real
# facade and core, Babbro recording every request.
palvo_add_guicore_test(ReminderQueue_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    ReminderQueue_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test)
target_include_directories(ReminderQueue_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(ReminderQueue_test palvo_data palvo_userdb_template)

# The notices and the system message dialogs offscreen (two screens in a
# child of the program), with their screenshots under <build>/screenshots/main.
palvo_add_guicore_test(ReminderNotice_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    ReminderNotice_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/main")
target_include_directories(ReminderNotice_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                       ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(ReminderNotice_test palvo_data palvo_userdb_template)

# Under Xvfb with openbox: a notice never changes the active window.
palvo_add_test(ReminderX11_test
  SOURCES ReminderX11_test.cpp
  LIBS Palvo::GuiIm Palvo::TestSupport)
add_dependencies(ReminderX11_test palvo-xselection)
