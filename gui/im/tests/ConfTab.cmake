# Tests of the conferences tab and the conference information dialog,
# offscreen on the application core's test folder (Babbro's recorder copy
# records every request); screenshots under <build>/screenshots/search.
palvo_add_guicore_test(ConfTab_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    ConfTab_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/search")
target_include_directories(ConfTab_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(ConfTab_test palvo_data palvo_userdb_template)
