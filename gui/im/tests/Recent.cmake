# Tests of the recent conversations tab and the user card, on the
# application object's test folder; screenshots under <build>/screenshots/tabs.
palvo_add_guicore_test(RecentTab_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    RecentTab_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/tabs" "PALVO_SQLITE3=${SQLITE3_PROGRAM}")
target_include_directories(RecentTab_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(RecentTab_test palvo_data palvo_userdb_template)
