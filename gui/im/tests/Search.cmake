# Tests of the contact search tree, the contact picker's tree and the main
# window's search results, offscreen on the application core's test folder
# with the generated pinyin dictionary. Screenshots go to <build>/screenshots/search.
palvo_add_guicore_test(Search_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    Search_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/search")
target_include_directories(Search_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(Search_test palvo_data palvo_userdb_template palvo_hzpy)
