# The find window offscreen on the application core's test folder: the real
# facade and core, Babbro's recorder copy recording every request, answers
# sent on the GUI bus, recording window openers. Screenshots go to
# <build>/screenshots/search.
palvo_add_guicore_test(FindWindow_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    FindWindow_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/search")
target_include_directories(FindWindow_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(FindWindow_test palvo_data palvo_userdb_template)
