# The capture-parameter and banner dialogs offscreen on the application
# core's test folder: the real facade and core, Babbro recording every
# request. Screenshots go to <build>/screenshots/media.
palvo_add_guicore_test(VideoDialogs_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    VideoDialogs_test.cpp
  LIBS Palvo::GuiMedia Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/media")
target_include_directories(VideoDialogs_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(VideoDialogs_test palvo_data palvo_userdb_template)
