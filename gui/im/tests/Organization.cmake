# Tests of the organisation tab: the tree's rows, counts and orders, the
# pages on the application core's test folder with recording window
# openers and injected bus messages. Screenshots go to <build>/screenshots/tabs.
palvo_add_guicore_test(OrgTab_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    OrgTab_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/tabs")
target_include_directories(OrgTab_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(OrgTab_test palvo_data palvo_userdb_template)
