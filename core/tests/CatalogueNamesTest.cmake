# The catalogue guard (CatalogueNames.cmake) on its fixture, a small source
# tree in fixtures/literal-ids: it fails, naming each line marked "caught",
# and no line of a file without such marks (a test that uses the catalogue's
# names beside numbers that are no ids, product code with such numbers).
#   cmake -DSOURCE_DIR=<source tree> -P CatalogueNamesTest.cmake

cmake_minimum_required(VERSION 3.25)
set(fixture "${CMAKE_CURRENT_LIST_DIR}/fixtures/literal-ids")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${fixture}"
                        "-DCATALOGUE_DIR=${SOURCE_DIR}/core/include/hubrix"
                        -P "${CMAKE_CURRENT_LIST_DIR}/CatalogueNames.cmake"
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(code EQUAL 0)
  message(FATAL_ERROR "the catalogue guard passes its fixture:\n${output}")
endif()

set(faults "")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${fixture}" "${fixture}/*.cpp")
foreach(file IN LISTS files)
  file(STRINGS "${fixture}/${file}" marked REGEX "// caught$")
  foreach(line IN LISTS marked)
    string(FIND "${output}" "${file}: ${line}" at)
    if(at EQUAL -1)
      string(APPEND faults "not named: ${file}: ${line}\n")
    endif()
  endforeach()
  if(NOT marked)
    string(FIND "${output}" "${file}:" at)
    if(NOT at EQUAL -1)
      string(APPEND faults "named, though it uses no id as a number: ${file}\n")
    endif()
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}the guard's output:\n${output}")
endif()
