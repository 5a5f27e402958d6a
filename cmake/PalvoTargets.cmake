# Shared helpers for targets: tests, modules and shipped shared libraries.

set(PALVO_TEST_OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests)

# palvo_add_test(<name> SOURCES ... [LIBS ...] [ENV ...] [FILTER gtest-filter])
# A GoogleTest program beside its code, each case registered with CTest.
function(palvo_add_test name)
  cmake_parse_arguments(ARG "" "FILTER" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PALVO_TEST_OUTPUT_DIR}
                                           BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
  # The environment is baked into the program (TestMain.cpp): discovered tests
  # cannot carry a list-valued ENVIRONMENT property.
  set(env "PALVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "PALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "QT_QPA_PLATFORM=offscreen" ${ARG_ENV})
  string(REPLACE ";" "\\037" env "${env}")
  # A definition of the target, not of the shared TestMain.cpp: every test
  # program in a folder has its own environment.
  target_compile_definitions(${name} PRIVATE "PALVO_TEST_ENV=\"${env}\"")
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER ${ARG_FILTER})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PALVO_TEST_OUTPUT_DIR}
    DISCOVERY_TIMEOUT 120
    ${filter})
endfunction()

# Link flags for shipped shared objects: a missing symbol fails the link, not a later dlopen.
function(palvo_shared_link_flags target)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# palvo_add_module(<Name> SOURCES ... [LIBS ...])
# A controller module: an OBJECT library <Name>_obj used by the shipped <Name>.so
# (no lib prefix, loaded by the core by name) and by the module's tests.
function(palvo_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_obj OBJECT ${ARG_SOURCES})
  target_link_libraries(${name}_obj PUBLIC ${ARG_LIBS})
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_obj>)
  target_link_libraries(${name} PRIVATE ${name}_obj)
  set_target_properties(${name} PROPERTIES PREFIX "")
  palvo_shared_link_flags(${name})
endfunction()

# palvo_add_guicore_folder(<name> CFG <file> [RECORDERS <Name>...])
# A GUI-core test folder <build>/tests/<name>/: a libFacadex.so of its own
# (facadex_add_library), a copy of the core, the real Setrix.so with the
# configuration <file> (quarvplatform.cfg) and FakeRecorder.so copied under
# each controller name the configuration lists. GUI-core test programs find
# it through palvo_add_guicore_test. Target: guicore_<name>.
function(palvo_add_guicore_folder name)
  cmake_parse_arguments(ARG "" "CFG" "RECORDERS" ${ARGN})
  set(folder ${CMAKE_BINARY_DIR}/tests/${name})
  facadex_add_library(GuiCoreFacadex_${name} ${folder})
  set(commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Hubrix> ${folder}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Setrix> ${folder}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_CFG} ${folder}/quarvplatform.cfg)
  foreach(recorder ${ARG_RECORDERS})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:FakeRecorder>
                                 ${folder}/${recorder}.so)
  endforeach()
  add_custom_target(guicore_${name} ${commands}
    DEPENDS ${ARG_CFG}
    COMMENT "GUI-core test folder ${name}"
    VERBATIM)
  add_dependencies(guicore_${name} GuiCoreFacadex_${name} Hubrix Setrix FakeRecorder)
  set_property(GLOBAL PROPERTY PALVO_GUICORE_DIR_${name} ${folder})
endfunction()

# palvo_add_guicore_test(<name> [FOLDER <folder name>] SOURCES ... [LIBS ...] [ENV ...])
# A test program of the GUI core: palvo_add_test whose program loads the
# facade of the GUI-core test folder (default "guicore") first, and knows
# the folder as PALVO_GUICORE_DIR.
function(palvo_add_guicore_test name)
  cmake_parse_arguments(ARG "" "FOLDER" "ENV" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER guicore)
  endif()
  set(folder ${CMAKE_BINARY_DIR}/tests/${ARG_FOLDER})
  palvo_add_test(${name} ${ARG_UNPARSED_ARGUMENTS} ENV "PALVO_GUICORE_DIR=${folder}" ${ARG_ENV})
  # The program needs libFacadex.so itself (through the GUI libraries it
  # links) and finds the folder's copy first; the GUI libraries' own need is
  # then met by that copy.
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${folder};${CMAKE_BINARY_DIR}/bin")
  add_dependencies(${name} guicore_${ARG_FOLDER})
endfunction()
