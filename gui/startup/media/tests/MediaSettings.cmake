# The media settings dialog offscreen on a GUI-core test folder of its own:
# the real facade, core and Setrix, Parlix answering the login, and recorder
# copies under the audio and video module names (Sonvex, Optrel) that record
# the audio and video requests. Screenshots go to <build>/screenshots/media.
palvo_add_guicore_folder(media
  CFG ${CMAKE_CURRENT_SOURCE_DIR}/folder/quarvplatform.cfg
  RECORDERS Parlix Moterra Sonvex Optrel)
palvo_add_guicore_test(MediaSettings_test
  FOLDER media
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    MediaSettings_test.cpp
  LIBS Palvo::GuiMedia Palvo::GuiCoreTest Qt6::Test
  ENV "PALVO_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/media")
target_include_directories(MediaSettings_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                     ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(MediaSettings_test palvo_data palvo_userdb_template)

# The same dialog against the real audio module: a folder of its own whose
# Sonvex.so is the module itself (with its audio library beside it, found
# through its own $ORIGIN), on SDL's dummy driver.
palvo_add_guicore_folder(mediasonvex
  CFG ${CMAKE_CURRENT_SOURCE_DIR}/sonvexfolder/quarvplatform.cfg
  RECORDERS Parlix Moterra)
add_custom_command(TARGET guicore_mediasonvex POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Sonvex> $<TARGET_FILE:PalvoAudioTerm>
          ${CMAKE_BINARY_DIR}/tests/mediasonvex/
  VERBATIM)
add_dependencies(guicore_mediasonvex Sonvex PalvoAudioTerm)
palvo_add_guicore_test(MediaSettingsSonvex_test
  FOLDER mediasonvex
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    MediaSettingsSonvex_test.cpp
  LIBS Palvo::GuiMedia Palvo::GuiCoreTest Qt6::Test
  ENV "SDL_AUDIODRIVER=dummy")
target_include_directories(MediaSettingsSonvex_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                            ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
add_dependencies(MediaSettingsSonvex_test palvo_data palvo_userdb_template)
