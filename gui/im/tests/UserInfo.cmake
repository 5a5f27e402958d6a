# The user information dialog offscreen on the application object's test
# folder: the real facade and core, Babbro recording every request,
# recording window openers. xmllint checks the difference documents,
# zbarimg reads the QR code. Screenshots go to <build>/screenshots/profiles.
find_program(ZBARIMG_PROGRAM zbarimg REQUIRED)
find_program(XMLLINT_PROGRAM xmllint REQUIRED)
palvo_add_guicore_test(UserInfo_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    UserInfo_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/profiles"
      "PALVO_ZBARIMG=${ZBARIMG_PROGRAM}" "PALVO_XMLLINT=${XMLLINT_PROGRAM}")
target_include_directories(UserInfo_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(UserInfo_test palvo_data palvo_userdb_template)
