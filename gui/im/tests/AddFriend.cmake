# The add-friend dialog offscreen on the application core's test folder: the
# real facade and core, Babbro recording every request, recording window
# openers. Screenshots go to <build>/screenshots/profiles.
palvo_add_guicore_test(AddFriend_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    AddFriend_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/profiles")
target_include_directories(AddFriend_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(AddFriend_test palvo_data palvo_userdb_template)
