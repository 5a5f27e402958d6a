# Tests of the history export and import dialogs and their archive, and of
# the IP camera viewer, offscreen on the application core's test folder:
# real SQLite files in a fresh temporary folder, seeded and checked with the
# sqlite3 program. Screenshots go to <build>/screenshots/messages.
palvo_add_guicore_test(History_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    History_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/messages" "PALVO_SQLITE3=${SQLITE3_PROGRAM}"
      "PALVO_USERDB_SQL=${PROJECT_SOURCE_DIR}/data/UserDB.sql")
target_include_directories(History_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(History_test palvo_data palvo_userdb_template)
