# The application object and its handlers on a GUI-core test folder of their
# own (appcore/quarvplatform.cfg): the real facade, core and Setrix, and
# recorder copies, Parlix among them answering a login as the IM module does.
palvo_add_guicore_folder(appcore
  CFG ${CMAKE_CURRENT_SOURCE_DIR}/appcore/quarvplatform.cfg
  RECORDERS Parlix Moterra Sonvex Babbro Ferrix)
find_program(SQLITE3_PROGRAM sqlite3 REQUIRED)
palvo_add_guicore_test(GuiAppCoreObject_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    PalvoApp_test.cpp
    PalvoAppHandlers_test.cpp
  LIBS Palvo::GuiAppCore Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SQLITE3=${SQLITE3_PROGRAM}")
target_include_directories(GuiAppCoreObject_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(GuiAppCoreObject_test palvo_userdb_template)

# The windowless GUI core end to end: the real facade, core and modules of
# the build folder against the stand-in, bob as a palvo-driver process; the
# API log viewer's screenshot goes to <build>/screenshots/GuiAppCore.
palvo_add_test(GuiAppCoreEndToEnd_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    AppCoreEndToEnd_test.cpp
  LIBS Palvo::GuiAppCore Palvo::GuiCoreTest E2eDriverProcess Palvo::StandinClient Palvo::Proto Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/GuiAppCore"
      "PALVO_GUICORE_DIR=${CMAKE_BINARY_DIR}/bin")
target_include_directories(GuiAppCoreEndToEnd_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e)
add_dependencies(GuiAppCoreEndToEnd_test palvo-driver PalvoStandin palvo_data palvo_userdb_template Facadex Hubrix
                 Setrix Tickora Uplinx Storvik Parlix Duplet Ferrix Sonvex Babbro Kistra)

# The form helpers on the same folder, in a program of their own: its Babbro
# records every request from the facade's start on.
palvo_add_guicore_test(GuiAppCoreFormfn_test
  FOLDER appcore
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    PalvoFormfn_test.cpp
  LIBS Palvo::GuiAppCore Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SQLITE3=${SQLITE3_PROGRAM}")
target_include_directories(GuiAppCoreFormfn_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(GuiAppCoreFormfn_test palvo_userdb_template)
