# Shared helpers for targets: tests, modules and shipped shared libraries.

set(PALVO_TEST_OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests)
# The measured cost of the slow tests, for ctest's order (see the file).
set(PALVO_TEST_COSTS ${PROJECT_SOURCE_DIR}/tests/TestCosts.txt)
# The resources some tests hold alone, such as a fixed port (see the file).
set(PALVO_TEST_LOCKS ${PROJECT_SOURCE_DIR}/tests/TestLocks.txt)

# Every CTest test is named <area>.<name>, so that `ctest -R '^im\.'` runs one
# area and `ctest -R '^im\.FriendsTab$'` one suite. The area is the folder the
# test is registered in: under gui/, modules/, support/, documents/, platform/
# and tests/ the name of the folder below it, in lower case (gui/im/friends/tests:
# im; modules/Ferrix/tests: ferrix; tests/e2e: e2e), else the top folder (core,
# api, proto, clientcommon, bench). The helpers below name their tests so;
# palvo_check_test_names refuses a test added by hand without its area.

# palvo_test_area(<out> [<area>]): the area of the tests of the current folder,
# or <area> when given.
function(palvo_test_area out)
  # ARGC, not ARGV1 alone: called from a function, ARGV1 would be the caller's.
  if(ARGC GREATER 1 AND ARGV1)
    set(${out} ${ARGV1} PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${folder}")
  list(LENGTH parts depth)
  list(GET parts 0 area)
  if(area MATCHES "^(gui|modules|support|documents|platform|tests)$" AND depth GREATER 1)
    list(GET parts 1 area)
  endif()
  string(TOLOWER ${area} area)
  set(${out} ${area} PARENT_SCOPE)
endfunction()

# palvo_test_cost(<test>): the COST of a test added by add_test in this
# folder, from the table (GoogleTest suites get theirs when listed).
function(palvo_test_cost test)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PALVO_TEST_COSTS})
  string(REPLACE "." "\\." pattern "${test}")
  file(STRINGS ${PALVO_TEST_COSTS} lines REGEX "^${pattern} +[0-9]+$")
  if(lines)
    string(REGEX MATCH "[0-9]+$" cost "${lines}")
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endfunction()

# palvo_test_lock(<test>): the RESOURCE_LOCK of a test added by add_test in
# this folder, from the locks table (GoogleTest suites get theirs when listed).
function(palvo_test_lock test)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PALVO_TEST_LOCKS})
  string(REPLACE "." "\\." pattern "${test}")
  file(STRINGS ${PALVO_TEST_LOCKS} lines REGEX "^${pattern} +[A-Za-z0-9_]+$")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[A-Za-z0-9_]+$" lock "${line}")
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK ${lock})
  endforeach()
endfunction()

# palvo_add_command_test(<name> [AREA <area>] COMMAND <command> [<arg>...]
#                        [PROPERTIES <property> <value>...])
# A test that is a command rather than a GoogleTest suite (a script, a demo
# in check mode, a benchmark's tiny run), named <area>.<name>, with its cost
# from the table.
function(palvo_add_command_test name)
  cmake_parse_arguments(ARG "" "AREA" "COMMAND;PROPERTIES" ${ARGN})
  palvo_test_area(area ${ARG_AREA})
  add_test(NAME ${area}.${name} COMMAND ${ARG_COMMAND})
  if(ARG_PROPERTIES)
    set_tests_properties(${area}.${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
  palvo_test_cost(${area}.${name})
  palvo_test_lock(${area}.${name})
endfunction()

# palvo_check_test_names(): fails the configuration on a test that add_test
# named without its area, which `ctest -R '^<area>\.'` would never pick.
function(palvo_check_test_names)
  set(folders ${PROJECT_SOURCE_DIR})
  set(unnamed)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
    foreach(test IN LISTS tests)
      if(NOT test MATCHES "^[a-z0-9]+\\.")
        list(APPEND unnamed "${test} (${folder})")
      endif()
    endforeach()
  endwhile()
  if(unnamed)
    list(JOIN unnamed "\n  " unnamed)
    message(FATAL_ERROR "Tests without their area (register them with palvo_add_test, "
                        "palvo_add_command_test or the bench and fuzz helpers):\n  ${unnamed}")
  endif()
endfunction()

# The main() of every test program, compiled once (TestMain.cpp); each program
# links it and reads its own environment from a file beside it.
function(palvo_add_test_main)
  add_library(PalvoTestMain OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(PalvoTestMain PUBLIC GTest::gtest GTest::gmock)
  if(PALVO_TSAN)
    # ThreadSanitizer reads its suppressions before main: they are compiled in,
    # once for all test programs (a C unit: apart from TestMain's precompiled
    # GoogleTest header).
    file(READ ${PROJECT_SOURCE_DIR}/tests/support/tsan.supp supp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/tsan.supp)
    string(REPLACE "\\" "\\\\" supp "${supp}")
    string(REPLACE "\"" "\\\"" supp "${supp}")
    string(REPLACE "\n" "\\n" supp "${supp}")
    set(tsan_source ${CMAKE_BINARY_DIR}/PalvoTestTsan.c)
    string(CONCAT content
           "/* Generated by palvo_add_test_main: ThreadSanitizer's settings of the test programs. */\n"
           "__attribute__((visibility(\"default\"))) const char* __tsan_default_suppressions(void);\n"
           "const char* __tsan_default_suppressions(void) { return \"${supp}\"; }\n"
           # Tests start real peers (nginx, coturn) by fork and exec.
           "__attribute__((visibility(\"default\"))) const char* __tsan_default_options(void);\n"
           "const char* __tsan_default_options(void) { return \"die_after_fork=0\"; }\n")
    file(GENERATE OUTPUT ${tsan_source} CONTENT "${content}")
    add_library(PalvoTestTsan OBJECT ${tsan_source} ${PROJECT_SOURCE_DIR}/tests/support/TsanSpawn.c)
  endif()
endfunction()

# palvo_add_test(<name> SOURCES ... [GROUPS <group> <file>... ...] [LIBS ...]
#                [ENV ...] [FILTER gtest-filter] [AREA <area>])
# A GoogleTest program beside its code, each suite registered with CTest as
# <area>.<Suite> (the area of the folder, unless AREA names another).
#
# GROUPS folds several areas into one program: each group's files compile
# together as one unit (and apart from the other groups, so that the helpers
# of one area never meet another's), and the program links once. A program
# costs a link and a listing of its suites under the sanitizers, so an area
# with a few files joins its neighbours' program as a group rather than
# getting a program of its own. With GROUPS, the SOURCES compile one by one.
function(palvo_add_test name)
  cmake_parse_arguments(ARG "" "FILTER;AREA" "SOURCES;GROUPS;LIBS;ENV" ${ARGN})
  set(grouped)
  set(group)
  foreach(item IN LISTS ARG_GROUPS)
    if(item MATCHES "\\.(cpp|cc|cxx)$")
      if(NOT group)
        message(FATAL_ERROR "palvo_add_test(${name}): GROUPS must start with a group name, not ${item}")
      endif()
      list(APPEND grouped ${item})
      set(group_of_${item} ${group})
    else()
      set(group ${item})
    endif()
  endforeach()
  list(APPEND ARG_SOURCES ${grouped})
  # The environment sits in <program>.env, one NAME=value a line, so that a
  # program run by hand gets it too; a file rather than a compiled unit keeps
  # a compile step per program out of the build.
  set(env "PALVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "PALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "QT_QPA_PLATFORM=offscreen" ${ARG_ENV})
  list(JOIN env "\n" env)
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GROUPS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
    foreach(source IN LISTS grouped)
      set_property(SOURCE ${source} TARGET_DIRECTORY ${name} PROPERTY UNITY_GROUP ${name}_${group_of_${source}})
    endforeach()
  endif()
  file(GENERATE OUTPUT $<TARGET_FILE:${name}>.env CONTENT "${env}\n")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} PalvoTestMain GTest::gtest GTest::gmock)
  if(PALVO_TSAN)
    target_link_libraries(${name} PRIVATE PalvoTestTsan)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PALVO_TEST_OUTPUT_DIR}
                                           BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
  palvo_test_area(area ${ARG_AREA})
  palvo_add_gtest_suites(${name} ${area} "${ARG_FILTER}")
endfunction()

# One CTest test per GoogleTest suite of a program, named <area>.<Suite>
# (cmake/GtestSuites.cmake lists them once the program is built): its cases
# run in one process, as GoogleTest runs them. `ctest -R '^<area>\.<Suite>$'`
# picks a suite; the program itself takes --gtest_filter for one case.
function(palvo_add_gtest_suites name area filter)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D WORKDIR=${PALVO_TEST_OUTPUT_DIR}
            "-DFILTER=${filter}" -D AREA=${area} -D OUT=${suites_file} -D COSTS=${PALVO_TEST_COSTS}
            -D LOCKS=${PALVO_TEST_LOCKS}
            -P ${PROJECT_SOURCE_DIR}/cmake/GtestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # CTest reads the list through this file, which stands for the program's
  # tests while the program is not built yet.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [==[${suites_file}]==])\n"
       "  include([==[${suites_file}]==])\n"
       "else()\n"
       "  add_test([==[${area}.${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
