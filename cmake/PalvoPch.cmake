# Precompiled headers for the heavy headers: GoogleTest, Qt Widgets, the
# generated protocol classes and asio.
#
# palvo_precompile_headers() runs once, after every target exists, and gives
# each target the set that fits it:
#   test           every test program (GoogleTest)
#   test_protocol  test programs that link the protocol classes directly or a
#                  target marked "protocol" (below)
#   test_qt        test programs on Qt
#   test_appcore   test programs of the GUI on the application core's test
#                  fixture (gui/app/core/tests among their include folders):
#                  test_qt and the fixture's header (clang builds)
#   program_qt     other programs on Qt Widgets (benchmarks, fuzz targets, tools)
#   protocol       libraries marked with the target property PALVO_PCH set to
#                  "protocol": those whose units (unity batches) nearly all
#                  use the generated protocol classes, and a module's
#                  shared library <Name> beside its objects <Name>_obj so
#                  marked (its one unit of the module's entry includes the
#                  module's header)
#   qt             Qt Widgets libraries that export everything (default
#                  visibility, inline functions too) and compile with
#                  QT_NO_CAST_FROM_ASCII, as the GUI libraries do: one header
#                  for all, so that a library of a few units gains too (the
#                  Qt headers are a fifth of such a unit under the
#                  sanitizers)
#   lib            other libraries of our own code (hidden visibility): the
#                  standard headers only (clang builds)
#   program_protocol  other programs that link the protocol classes or a
#                  "protocol" target directly (benchmarks and fuzz targets of
#                  the modules): the standard headers and the protocol
#                  classes (clang builds)
#   program        other programs: the standard headers only (clang builds)
#   PalvoProto     the protocol library itself, which compiles the generated
#                  classes: a header of its own of them (clang builds; it
#                  exports everything, so it cannot share one)
#   Other Qt libraries and the asio layer (PalvoNetio) precompile their own
#   without unity builds. With unity builds such a Qt library precompiles
#   its own only when it compiles at least PALVO_PCH_QT_MIN_UNITS units
#   (batches, units kept out of the batches, the moc unit): building the
#   header costs about as much as five units save.
# A precompiled header only pays where its units would include the headers
# anyway: GCC still instantiates everything a header pulls in, so a unit that
# never needed the protocol classes gets slower with them (a few seconds
# under the sanitizers). Hence the explicit mark rather than a guess from the
# link graph. The standard and Qt headers of the sets are those that most of
# their users include: clang's time traces of the sanitizer build showed a
# third of the units' parsing in them.
#
# Targets of one set share one header (REUSE_FROM a donor compiled with the
# same flags). GCC refuses a precompiled header built with other flags, and
# CMake compiles with -Winvalid-pch, an error under -Werror, so a mismatch
# cannot go unnoticed. A target opts out with PALVO_PCH set to "none";
# -DPALVO_PCH=OFF precompiles nothing, which shows units that forgot an
# include.

# Whether the target compiles C++ (has_cxx), and whether every source is C++
# compiled with the target's own flags (plain): a C unit has no header of the
# C++ sets, and a unit with options of its own (the generated SOAP code's
# visibility) would not match the donor's.
function(_palvo_source_kinds has_cxx plain target)
  get_target_property(sources ${target} SOURCES)
  set(cxx OFF)
  set(all_plain ON)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$")
      set(cxx ON)
    elseif(source MATCHES "\\.c$")
      set(all_plain OFF)
    endif()
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(options)
      set(all_plain OFF)
    endif()
  endforeach()
  set(${has_cxx} ${cxx} PARENT_SCOPE)
  set(${plain} ${all_plain} PARENT_SCOPE)
endfunction()

# How many units the target compiles: its unity batches, the sources kept
# out of them and AUTOMOC's unit.
function(_palvo_compiled_units out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT batch)
    set(batch ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  endif()
  if(NOT batch)
    set(batch 8)
  endif()
  set(batched 0)
  set(apart 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(unity AND NOT skip)
      math(EXPR batched "${batched} + 1")
    else()
      math(EXPR apart "${apart} + 1")
    endif()
  endforeach()
  math(EXPR units "(${batched} + ${batch} - 1) / ${batch} + ${apart}")
  if(automoc)
    math(EXPR units "${units} + 1")
  endif()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

function(_palvo_all_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _palvo_all_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether the target links Qt (through any of its libraries), GoogleTest, and
# the protocol classes or a "protocol" target directly.
function(_palvo_pch_traits target)
  set(qt OFF)
  set(widgets OFF)
  set(test OFF)
  set(protocol OFF)
  get_target_property(todo ${target} LINK_LIBRARIES)
  if(NOT todo)
    set(todo)
  endif()
  set(direct ${todo})
  set(seen)
  while(todo)
    list(POP_FRONT todo item)
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::")
      set(qt ON)
      if(item STREQUAL "Qt6::Widgets")
        set(widgets ON)
      endif()
    elseif(item MATCHES "^GTest::")
      set(test ON)
    endif()
    # Imported targets of another folder's find_package are not seen from
    # here; their names are enough.
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(real "${item}" ALIASED_TARGET)
    if(real)
      list(APPEND todo ${real})
      if(item IN_LIST direct)
        list(APPEND direct ${real})
      endif()
      continue()
    endif()
    if(item IN_LIST direct)
      get_target_property(mark ${item} PALVO_PCH)
      if(item STREQUAL "PalvoProto" OR mark STREQUAL "protocol")
        set(protocol ON)
      endif()
    endif()
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND todo ${next})
    endif()
  endwhile()
  set(qt ${qt} PARENT_SCOPE)
  set(widgets ${widgets} PARENT_SCOPE)
  set(test ${test} PARENT_SCOPE)
  set(protocol ${protocol} PARENT_SCOPE)
endfunction()

set(PALVO_PCH_QT_MIN_UNITS 8 CACHE STRING "Units from which a unity-built Qt library precompiles the Qt headers")

# clang reads a precompiled header lazily, so a unit pays little for the
# headers of its set that it never uses: with clang the sets are wide (the
# common standard, Qt and Qt test headers), and the other libraries and
# programs get a set too. GCC loads a header whole and refuses one in which a
# macro that the unit defines was tested undefined (SDL's _REENTRANT), so its
# builds keep the narrow sets.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_palvo_pch_wide ON)
else()
  set(_palvo_pch_wide OFF)
endif()
set(_palvo_pch_std)
set(_palvo_pch_qt_more)
# Qt's test library, for the test programs on Qt (a program that uses it
# links it).
set(_palvo_pch_qt_test)
if(_palvo_pch_wide)
  set(_palvo_pch_std
    <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque>
    <filesystem> <fstream> <functional> <future> <map> <memory> <mutex> <optional> <random> <set>
    <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
  set(_palvo_pch_qt_more
    <QComboBox> <QDir> <QFile> <QFileInfo> <QJsonArray> <QJsonDocument> <QJsonObject> <QKeyEvent>
    <QLabel> <QLineEdit> <QMouseEvent> <QPlainTextEdit> <QPointer> <QThread> <QTimer> <QTreeWidget>)
  set(_palvo_pch_qt_test <QSignalSpy> <QTemporaryDir> <QTest>)
endif()
set(_palvo_pch_gtest ${_palvo_pch_std} <gtest/gtest.h>)
set(_palvo_appcore_tests ${PROJECT_SOURCE_DIR}/gui/app/core/tests)
set(_palvo_pch_qt ${_palvo_pch_std}
  <QApplication> <QDialog> <QImage> <QPainter> <QString> <QWidget> ${_palvo_pch_qt_more})
set(_palvo_pch_asio
  <asio/bind_executor.hpp> <asio/connect.hpp> <asio/executor_work_guard.hpp> <asio/io_context.hpp>
  <asio/ip/tcp.hpp> <asio/ip/udp.hpp> <asio/post.hpp> <asio/steady_timer.hpp> <asio/strand.hpp>
  <asio/write.hpp>)

# A donor: an object library of one empty unit that builds a set's header
# with the flags of its users. Test programs are position-independent
# executables, so their donors compile with -fPIE, not the libraries' -fPIC.
function(_palvo_pch_donor name kind)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PchDonor.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(kind STREQUAL "exe")
    _palvo_pch_as_executable(${name})
  endif()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

function(_palvo_pch_as_executable target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -fPIE)
endfunction()

function(palvo_precompile_headers)
  if(NOT PALVO_PCH)
    return()
  endif()
  get_target_property(proto_dir PalvoProto PALVO_GENERATED_DIR)
  set(proto_headers ${proto_dir}/def.pb.h ${proto_dir}/message.pb.h ${proto_dir}/mediamessage.pb.h)

  _palvo_all_targets(targets ${CMAKE_SOURCE_DIR})

  # Each of its generated units otherwise parses all three headers and
  # protobuf's own: together the largest part of their front end.
  if(_palvo_pch_wide)
    target_precompile_headers(PalvoProto PRIVATE ${proto_headers})
  endif()

  # The test main is the donor of the plain test set.
  target_precompile_headers(PalvoTestMain PRIVATE ${_palvo_pch_gtest})
  _palvo_pch_as_executable(PalvoTestMain)
  _palvo_pch_donor(PalvoPch_test_protocol exe
    HEADERS ${_palvo_pch_gtest} ${proto_headers}
    LIBS GTest::gtest Palvo::Proto)
  _palvo_pch_donor(PalvoPch_protocol lib
    HEADERS ${_palvo_pch_std} ${proto_headers}
    LIBS Palvo::Proto)
  if(_palvo_pch_wide)
    _palvo_pch_donor(PalvoPch_lib lib HEADERS ${_palvo_pch_std})
    _palvo_pch_donor(PalvoPch_program exe HEADERS ${_palvo_pch_std})
    _palvo_pch_donor(PalvoPch_program_protocol exe
      HEADERS ${_palvo_pch_std} ${proto_headers}
      LIBS Palvo::Proto)
  endif()
  if(PALVO_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
    _palvo_pch_donor(PalvoPch_test_qt exe
      HEADERS ${_palvo_pch_gtest} ${_palvo_pch_qt} ${_palvo_pch_qt_test}
      LIBS GTest::gtest Qt6::Widgets)
    set(qt_test_donors PalvoPch_test_qt)
    if(_palvo_pch_wide AND TARGET PalvoGuiAppCore)
      # The fixture's header pulls in most of the GUI's model and application
      # core, which each of these programs would parse again.
      _palvo_pch_donor(PalvoPch_test_appcore exe
        HEADERS ${_palvo_pch_gtest} ${_palvo_pch_qt} ${_palvo_pch_qt_test} ${_palvo_appcore_tests}/AppCoreTest.h
        LIBS GTest::gtest Qt6::Widgets Palvo::GuiAppCore Palvo::GuiCoreTest)
      target_include_directories(PalvoPch_test_appcore PRIVATE ${_palvo_appcore_tests})
      list(APPEND qt_test_donors PalvoPch_test_appcore)
    endif()
    # Qt's test headers without the test library's definitions: those name
    # each user's own folder.
    foreach(donor IN LISTS qt_test_donors)
      target_include_directories(${donor} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    _palvo_pch_donor(PalvoPch_qt lib
      HEADERS ${_palvo_pch_qt}
      LIBS Qt6::Widgets)
    _palvo_pch_donor(PalvoPch_program_qt exe
      HEADERS ${_palvo_pch_qt}
      LIBS Qt6::Widgets)
    target_compile_definitions(PalvoPch_qt PRIVATE QT_NO_CAST_FROM_ASCII)
    set_target_properties(PalvoPch_qt PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  endif()

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^(PalvoTestMain|PalvoPch_.*)$")
      continue()
    endif()
    get_target_property(mark ${target} PALVO_PCH)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    get_target_property(inlines_hidden ${target} VISIBILITY_INLINES_HIDDEN)
    _palvo_source_kinds(has_cxx plain ${target})
    if(NOT mark AND TARGET ${target}_obj)
      get_target_property(objects_mark ${target}_obj PALVO_PCH)
      if(objects_mark STREQUAL "protocol")
        set(mark protocol)
      endif()
    endif()
    if(mark STREQUAL "none" OR NOT has_cxx)
      continue()
    endif()
    _palvo_pch_traits(${target})
    # A header of its own is built with the target's flags; a shared one with
    # the donor's, hidden visibility among them.
    if(NOT visibility STREQUAL "hidden" AND NOT (qt AND NOT test AND NOT type STREQUAL "EXECUTABLE"))
      continue()
    endif()

    if(target STREQUAL "PalvoNetio")
      if(NOT PALVO_UNITY)
        target_precompile_headers(${target} PRIVATE ${_palvo_pch_asio})
      endif()
    elseif(test AND type STREQUAL "EXECUTABLE")
      get_target_property(includes ${target} INCLUDE_DIRECTORIES)
      if(qt AND TARGET PalvoPch_test_appcore AND "${_palvo_appcore_tests}" IN_LIST includes)
        target_precompile_headers(${target} REUSE_FROM PalvoPch_test_appcore)
      elseif(qt AND (widgets OR _palvo_pch_wide) AND TARGET PalvoPch_test_qt)
        # GCC refuses the Widgets header in a program without Qt Widgets and
        # then parses its text without their include folders.
        target_precompile_headers(${target} REUSE_FROM PalvoPch_test_qt)
      elseif(protocol)
        target_precompile_headers(${target} REUSE_FROM PalvoPch_test_protocol)
      else()
        target_precompile_headers(${target} REUSE_FROM PalvoTestMain)
      endif()
    elseif(type STREQUAL "EXECUTABLE")
      # A program's units are few, so only a shared header pays: the Qt one
      # (a benchmark or fuzz target on Qt spends most of its unit in the Qt
      # headers). Others have nothing to share. The shared header is
      # compiled without QT_NO_CAST_FROM_ASCII, which a program that asks for
      # it would silently lose.
      if(widgets AND PALVO_GUI AND NOT "QT_NO_CAST_FROM_ASCII" IN_LIST definitions)
        target_precompile_headers(${target} REUSE_FROM PalvoPch_program_qt)
      elseif(_palvo_pch_wide AND NOT qt AND plain AND protocol)
        target_precompile_headers(${target} REUSE_FROM PalvoPch_program_protocol)
      elseif(_palvo_pch_wide AND NOT qt AND plain)
        target_precompile_headers(${target} REUSE_FROM PalvoPch_program)
      endif()
    elseif(widgets AND visibility STREQUAL "default" AND NOT inlines_hidden
           AND "QT_NO_CAST_FROM_ASCII" IN_LIST definitions)
      target_precompile_headers(${target} REUSE_FROM PalvoPch_qt)
    elseif(qt)
      _palvo_compiled_units(units ${target})
      if(NOT PALVO_UNITY OR units GREATER_EQUAL PALVO_PCH_QT_MIN_UNITS)
        target_precompile_headers(${target} PRIVATE ${_palvo_pch_qt})
      endif()
    elseif(mark STREQUAL "protocol")
      target_precompile_headers(${target} REUSE_FROM PalvoPch_protocol)
    elseif(_palvo_pch_wide AND plain AND visibility STREQUAL "hidden")
      target_precompile_headers(${target} REUSE_FROM PalvoPch_lib)
    endif()
  endforeach()
endfunction()
