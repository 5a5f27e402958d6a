# Message ids are used by their catalogue names, never as numbers:
#   cmake -DSOURCE_DIR=<source tree> [-DCATALOGUE_DIR=<folder of Messages.def>] -P CatalogueNames.cmake
# (CatalogueCheck.cmake includes it). Fails, naming each file and line, on
# - a bus call whose id is a bare number, in any source of the product, its
#   tests and benchmarks;
# - in a test (a file under a tests/ folder, or under bench/), a number that
#   the catalogue names, written where an id goes:
#     constexpr int kChangeMyBaseInfo = 10007;      a constant's value (from 1000)
#     const int id = 90000 + pool;                  an id's value
#     EXPECT_EQ(lines[0].id, 122);                  compared with an id
#     std::count(ids.begin(), ids.end(), 122)       looked up among ids
#     Recorder().WaitFor(10101, ...)                an id-taking helper's id
#   An id in a test comes from the catalogue (hubrix::msg::k<Name>); an id
#   that only tests use is a row of the catalogue's test block
#   (hubrix::msg::test::k<Name>). Other numbers (user ids, counts, ports)
#   are not ids: the catalogue's names tell them apart.
# The guard's own fixture (core/tests/fixtures/literal-ids) is left out.

cmake_minimum_required(VERSION 3.25)
if(NOT CATALOGUE_DIR)
  set(CATALOGUE_DIR "${SOURCE_DIR}/core/include/hubrix")
endif()

# Every id a row of the catalogue names.
set(catalogue_ids)
foreach(table Messages.def Requests.def Callbacks.def)
  file(STRINGS "${CATALOGUE_DIR}/${table}" rows REGEX
       "^ *(HUBRIX_MESSAGE|HUBRIX_TEST_MESSAGE|FACADEX_POST|FACADEX_SEND[A-Z_]*|FACADEX_CALLBACK[A-Z_]*)\\(")
  foreach(row IN LISTS rows)
    if(row MATCHES "^ *FACADEX_CALLBACK[A-Z_]*\\([^,]*,[^,]*,[^,]*, *([0-9]+)")
      list(APPEND catalogue_ids ${CMAKE_MATCH_1})
    elseif(row MATCHES "^ *[A-Z_]+\\([A-Za-z0-9_]+, *([0-9]+)")
      list(APPEND catalogue_ids ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
if(NOT catalogue_ids)
  message(FATAL_ERROR "no catalogue rows read in ${CATALOGUE_DIR}")
endif()

set(bus_calls "(Register|RegisterFiltered|RegisterEx|Unregister|Invoke|Post|Dispatch|SendCoreMessage|PostCoreMessage|Register2Message)")
set(bus_call_with_number "${bus_calls}\\( *[0-9][0-9][0-9]+ *,")
# The test helpers whose first argument is a message id.
set(id_helpers "(Of|WaitFor|WaitCount|Inject|Fmt|GetInto|PostText|Request|Requests|WaitRequests|Call|Key|Fire|Send|Received)")
# Each pattern ends in the number it finds. A constant counts from four
# digits: the modules' ids (100-199) are common numbers (sizes, columns)
# and count where they are compared with or looked up among ids.
set(id_places
    "(^|[^A-Za-z0-9_])int +k[A-Za-z0-9_]* *= *[0-9][0-9][0-9][0-9]+"
    "(^|[^A-Za-z0-9_])int +id *= *[0-9]+"
    "\\.id *(==|!=|,) *[0-9]+"
    "[iI]ds\\.end\\(\\) *, *[0-9]+"
    "(^|[^A-Za-z0-9_])${id_helpers}\\( *[0-9]+")

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/api/*.cpp" "${SOURCE_DIR}/api/*.h" "${SOURCE_DIR}/core/*.cpp" "${SOURCE_DIR}/core/*.h"
     "${SOURCE_DIR}/ClientCommon/*.cpp" "${SOURCE_DIR}/ClientCommon/*.h"
     "${SOURCE_DIR}/modules/*.cpp" "${SOURCE_DIR}/modules/*.h"
     "${SOURCE_DIR}/support/*.cpp" "${SOURCE_DIR}/support/*.h"
     "${SOURCE_DIR}/documents/*.cpp" "${SOURCE_DIR}/documents/*.h"
     "${SOURCE_DIR}/platform/*.cpp" "${SOURCE_DIR}/platform/*.h"
     "${SOURCE_DIR}/gui/*.cpp" "${SOURCE_DIR}/gui/*.h"
     "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/tests/*.h"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.h")
list(FILTER sources EXCLUDE REGEX "^core/tests/fixtures/")

set(bare_calls "")
set(test_literals "")
foreach(source IN LISTS sources)
  set(is_test OFF)
  if(source MATCHES "(^|/)tests/|^bench/")
    set(is_test ON)
    list(JOIN id_places "|" any)
    set(any "${bus_call_with_number}|${any}")
  else()
    set(any "${bus_call_with_number}")
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "${any}")
  foreach(hit IN LISTS hits)
    if(hit MATCHES "${bus_call_with_number}")
      string(APPEND bare_calls "  ${source}: ${hit}\n")
      continue()
    endif()
    if(NOT is_test)
      continue()
    endif()
    foreach(place IN LISTS id_places)
      string(REGEX MATCHALL "${place}" found "${hit}")
      foreach(match IN LISTS found)
        string(REGEX MATCH "[0-9]+$" number "${match}")
        if(number IN_LIST catalogue_ids)
          string(APPEND test_literals "  ${source}: ${hit}   (${number})\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

set(report "")
if(bare_calls)
  string(APPEND report "bus calls with a bare message id; use the catalogue's names:\n${bare_calls}")
endif()
if(test_literals)
  string(APPEND report "message ids written as numbers in tests; use hubrix::msg::k<Name>, or add a row "
                       "to the catalogue's test block (Messages.def) for an id only tests use:\n${test_literals}")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
