# The new crowd and new discussion dialogs offscreen on the application
# core's test folder: the real facade and core, Babbro's recorder copy
# recording every request, the foundation tests' stand-in contact tree.
# Screenshots go to <build>/screenshots/search.
palvo_add_guicore_test(NewGroups_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    NewGroups_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/search")
target_include_directories(NewGroups_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                  ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(NewGroups_test palvo_data palvo_userdb_template)
