# Tests of the friend and crowd request pages and the crowd answer dialog,
# offscreen on the application core's test folder: the real facade and core,
# Babbro's recorder copy recording every request, real SQLite files in a
# fresh temporary folder checked with the sqlite3 program. Screenshots go to
# <build>/screenshots/messages.
palvo_add_guicore_test(Requests_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    Requests_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/messages" "PALVO_SQLITE3=${SQLITE3_PROGRAM}")
target_include_directories(Requests_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                 ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(Requests_test palvo_data palvo_userdb_template)
