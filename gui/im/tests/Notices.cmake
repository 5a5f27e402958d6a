# The reminder queue's friend, crowd, conference and service notices on the
# application object's test folder (the real facade and core, the requests
# recorded), with the crowd message screenshot under <build>/screenshots/messages.
palvo_add_guicore_test(Notices_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    Notices_test.cpp
  LIBS Palvo::GuiIm Palvo::GuiCoreTest Palvo::TestSupport Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/messages")
target_include_directories(Notices_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/app/core/tests
                                                ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(Notices_test palvo_data palvo_userdb_template)
