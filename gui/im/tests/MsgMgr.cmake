# Tests of the message manager, offscreen on the application core's test
# folder, with a recording history panel and a real per-user database seeded
# with the sqlite3 program. Screenshots go to <build>/screenshots/messages.
palvo_add_guicore_test(MsgMgr_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    MsgMgr_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/messages" "PALVO_SQLITE3=${SQLITE3_PROGRAM}")
target_include_directories(MsgMgr_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(MsgMgr_test palvo_data palvo_userdb_template)
