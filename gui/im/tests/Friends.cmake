# Tests of the friends tab: the list's row rules, mouse, keyboard and drops,
# the frame's menus, commands and bus handlers, offscreen on the application
# core's test folder. Screenshots go to <build>/screenshots/tabs.
palvo_add_guicore_test(FriendsTab_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    FriendsTab_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/tabs")
target_include_directories(FriendsTab_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(FriendsTab_test palvo_data palvo_userdb_template)
