# Tests of the crowds and discussions tab, offscreen on the application
# core's test folder: the real facade and core, Babbro's recorder copy
# recording every request, recording window openers. Screenshots go to
# <build>/screenshots/search.
palvo_add_guicore_test(CrowdTab_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    CrowdTab_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/search")
target_include_directories(CrowdTab_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(CrowdTab_test palvo_data palvo_userdb_template)
