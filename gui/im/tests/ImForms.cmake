# The IM windows, tabs and dialogs offscreen on the application core's test
# folder (each area's test file in its own tests folder, the shared sound
# recorder here): the real facade and core, Babbro's recorder copy recording
# every request, recording window openers, answers injected on the GUI bus. One
# program, compiled in batches of a few files: each file on its own repeated
# the inline code of the fixture, Qt and GoogleTest, and a link.
#   - the actions of the lists' rows, the main window, the reminder queue
#     and its notices;
#   - the user information (xmllint checks the difference documents, zbarimg
#     reads the QR code), avatar (ImageMagick's identify reads the uploaded
#     PNG), add-friend, crowd information and join dialogs;
#   - the friends, recent conversations, organisation, crowds and
#     conferences tabs, the contact search tree and the main window's search
#     results (the generated pinyin dictionary), the find window, the new
#     crowd and new discussion dialogs;
#   - the history export and import dialogs and the IP camera viewer, the
#     message manager, the request pages and the crowd answer dialog (real
#     SQLite files in fresh temporary folders, seeded and checked with the
#     sqlite3 program);
#   - every registered form of the program's libraries in each skin and
#     language: its caption, its look and Escape.
# Screenshots go to <build>/screenshots/im.
find_program(ZBARIMG_PROGRAM zbarimg REQUIRED)
find_program(XMLLINT_PROGRAM xmllint REQUIRED)
palvo_add_guicore_test(ImForms_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/common/tests/RowActions_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/mainwindow/tests/MainWindow_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/reminders/tests/ReminderQueue_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/reminders/tests/ReminderNotice_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/notices/tests/Notices_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/userinfo/tests/UserInfo_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/avatar/tests/Avatar_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/addfriend/tests/AddFriend_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/crowdinfo/tests/CrowdInfo_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/friends/tests/FriendsTab_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/recent/tests/RecentTab_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/organization/tests/OrgTab_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/crowds/tests/CrowdTab_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/conftab/tests/ConfTab_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/search/tests/Search_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/serversearch/tests/FindWindow_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/newgroups/tests/NewGroups_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/history/tests/History_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/msgmgr/tests/MsgMgr_test.cpp
    ${PROJECT_SOURCE_DIR}/gui/im/requests/tests/Requests_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/EveryForm_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/im" "PALVO_SQLITE3=${SQLITE3_PROGRAM}"
      "PALVO_USERDB_SQL=${PROJECT_SOURCE_DIR}/data/UserDB.sql"
      "PALVO_ZBARIMG=${ZBARIMG_PROGRAM}" "PALVO_XMLLINT=${XMLLINT_PROGRAM}")
# Batches of five: about as much saved as in bigger ones, and still enough
# units to keep the cores busy.
set_target_properties(ImForms_test PROPERTIES UNITY_BUILD_BATCH_SIZE 5)
target_include_directories(ImForms_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(ImForms_test palvo_data palvo_userdb_template palvo_hzpy)
