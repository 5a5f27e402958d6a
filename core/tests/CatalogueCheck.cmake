# The message catalogue's own guard, run by CTest as a script:
#   cmake -DCXX=<compiler> -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch> -P CatalogueCheck.cmake
# 1. A source that includes the catalogue compiles, and so do the core's
#    checks of it.
# 2. A catalogue with a second name for an id does not, and neither does one
#    with a name twice: an id is defined once.
# 3. No source of the product or its tests hands a bus call a bare number,
#    and no test writes an id as a number: ids are used by their catalogue
#    names (CatalogueNames.cmake).

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/use.cpp"
     "#include \"hubrix/MessageIds.h\"\nint main() { return hubrix::msg::kImLogin == 10002 ? 0 : 1; }\n")

# Compiles use.cpp and the core's catalogue checks (MessageCatalogue.cpp)
# against the catalogue in include; the first failure's result and output.
function(compile include result output)
  foreach(source "${WORK_DIR}/use.cpp" "${SOURCE_DIR}/core/MessageCatalogue.cpp")
    execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only -I "${include}" "${source}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      break()
    endif()
  endforeach()
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile("${SOURCE_DIR}/core/include" code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the catalogue does not compile:\n${output}")
endif()

# Each row is added to a copy of the catalogue, which must then fail to build.
set(rows "HUBRIX_MESSAGE(SecondLogin, 10002)" "HUBRIX_MESSAGE(ImLogin, 19999)"
         "HUBRIX_TEST_MESSAGE(AnotherPing, 20003)")
foreach(row IN LISTS rows)
  file(REMOVE_RECURSE "${WORK_DIR}/include")
  file(COPY "${SOURCE_DIR}/core/include/hubrix" DESTINATION "${WORK_DIR}/include")
  file(APPEND "${WORK_DIR}/include/hubrix/Messages.def" "${row}\n")
  compile("${WORK_DIR}/include" code output)
  if(code EQUAL 0)
    message(FATAL_ERROR "a catalogue with ${row} still builds")
  endif()
endforeach()

# Ids used by their names, in bus calls and in tests.
include("${CMAKE_CURRENT_LIST_DIR}/CatalogueNames.cmake")
