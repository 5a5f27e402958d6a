# The main window offscreen on the application core's test folder: the real
# facade and core, Babbro recording every request, recording window openers
# and frames. Screenshots go to <build>/screenshots/main.
palvo_add_guicore_test(MainWindow_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    MainWindow_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/main")
target_include_directories(MainWindow_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(MainWindow_test palvo_data palvo_userdb_template)
