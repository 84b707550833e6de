# Precompiled headers. Most of a file's compile time here is spent in the
# standard library, Qt and QCoro headers, parsed again for every file; each
# target compiles the ones it can see once. The lists are what most files
# include; a header that only a few files use stays out, since every file of
# the target pays for what the set holds.
set(RENDIVO_PCH_CORE
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <thread> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QObject> <QPointer>
  <QPointF> <QRectF> <QSize> <QSizeF> <QString> <QStringList> <QTimer> <QUuid>)
set(RENDIVO_PCH_QCORO <qcoro/qcorotask.h>)
set(RENDIVO_PCH_GUI <QColor> <QGuiApplication> <QImage> <QPainter> <QPainterPath>)
set(RENDIVO_PCH_WIDGETS
  <QAbstractButton> <QApplication> <QHBoxLayout> <QLabel> <QPushButton>
  <QVBoxLayout> <QWidget>)
set(RENDIVO_PCH_TEST <gtest/gtest.h> <QSignalSpy> <QTemporaryDir> <QTest>)

# _rendivo_all_links(<out> <target>): every library whose headers the target
# sees: what it links, and what those libraries pass on to their users.
function(_rendivo_all_links out target)
  set(seen ${target})
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
        continue()
      endif()
      set(links)
      get_target_property(iface ${item} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND links ${iface})
      endif()
      foreach(link IN LISTS links)
        # $<LINK_ONLY:x> adds no headers.
        if(NOT link MATCHES "^\\$<")
          list(APPEND queue ${link})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# rendivo_precompile_headers(<target> [EXTRA <header>...] [REUSE_FROM <target>])
# Gives the target the header set of what it links: Qt Core always; QCoro,
# Qt Gui and Qt Widgets when the target sees them; EXTRA on top.
function(rendivo_precompile_headers target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "EXTRA" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
    return()
  endif()
  _rendivo_all_links(links ${target})
  set(headers ${RENDIVO_PCH_CORE})
  if(QCoro6::Core IN_LIST links OR QCoro::Core IN_LIST links)
    list(APPEND headers ${RENDIVO_PCH_QCORO})
  endif()
  if(Qt6::Gui IN_LIST links OR Qt6::Widgets IN_LIST links)
    list(APPEND headers ${RENDIVO_PCH_GUI})
  endif()
  if(Qt6::Widgets IN_LIST links)
    list(APPEND headers ${RENDIVO_PCH_WIDGETS})
  endif()
  list(APPEND headers ${ARG_EXTRA})
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# rendivo_add_library(<folder> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per source folder (static, or shared when RENDIVO_SHARED_LIBS is on), named rendivo_<folder> with the alias rendivo::<folder>.
# Sources are every .cpp/.h of the folder (and its subfolders), so a new class needs no edit here.
function(rendivo_add_library folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE cpp_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT cpp_sources)
    # A folder that holds nothing yet still gives its target, so that
    # later folders can link it.
    add_library(rendivo_${folder} INTERFACE)
    add_library(rendivo::${folder} ALIAS rendivo_${folder})
    target_include_directories(rendivo_${folder} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(rendivo_${folder} INTERFACE ${ARG_PUBLIC_LIBS})
    set_property(GLOBAL APPEND PROPERTY RENDIVO_LIBRARIES rendivo::${folder})
    return()
  endif()
  if(RENDIVO_SHARED_LIBS)
    add_library(rendivo_${folder} SHARED ${sources})
  else()
    add_library(rendivo_${folder} STATIC ${sources})
  endif()
  add_library(rendivo::${folder} ALIAS rendivo_${folder})
  target_include_directories(rendivo_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rendivo_${folder} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(RENDIVO_SHARED_LIBS)
    # Programs that link the library still link its private libraries, as
    # they do with the static library, without seeing their headers.
    foreach(lib IN LISTS ARG_PRIVATE_LIBS)
      target_link_libraries(rendivo_${folder} INTERFACE "$<LINK_ONLY:${lib}>")
    endforeach()
  endif()
  rendivo_precompile_headers(rendivo_${folder})
  set_property(GLOBAL APPEND PROPERTY RENDIVO_LIBRARIES rendivo::${folder})
endfunction()

# _rendivo_test_program(<name> <folder> <serial> <libs> <sources>...)
function(_rendivo_test_program name folder serial libs)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${libs} rendivo_test_support)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  rendivo_precompile_headers(${name} EXTRA ${RENDIVO_PCH_TEST})
  # ctest runs the program through the launcher (tests/CMakeLists.txt).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${RENDIVO_TEST_LAUNCHER})
  add_dependencies(${name} rendivo_test_launcher)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    # The test entry point chooses the offscreen platform itself; a list
    # value here would split the PROPERTIES list and lose the label.
    PROPERTIES LABELS ${folder} RUN_SERIAL ${serial})
endfunction()

# rendivo_add_tests(<folder> LIBS ... [SERIAL <file> ...] [DEPENDS <target> ...])
# Every tests/<folder>/*Test.cpp is built into one test program, <folder>_tests,
# whose tests ctest discovers and runs each in a process of its own, by name.
# One program per folder instead of one per file: the folder's libraries,
# helpers and generated code are linked and compiled once.
# The SERIAL files (names without .cpp) make a second program,
# <folder>_serial_tests, whose tests run alone, never beside other tests.
# Shared test helpers of the folder (files not ending in Test.cpp) are
# compiled into the programs. DEPENDS: targets the tests need built (the
# application, a helper program).
# Sets RENDIVO_TEST_PROGRAMS in the caller to the programs made.
function(rendivo_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS;SERIAL;DEPENDS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB helper_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(REMOVE_ITEM helper_sources ${test_sources})
  set(serial_sources)
  foreach(name IN LISTS ARG_SERIAL)
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    if(NOT src IN_LIST test_sources)
      message(FATAL_ERROR "rendivo_add_tests(${folder}): no test file ${name}.cpp")
    endif()
    list(REMOVE_ITEM test_sources ${src})
    list(APPEND serial_sources ${src})
  endforeach()
  set(programs)
  if(test_sources)
    _rendivo_test_program(${folder}_tests ${folder} FALSE "${ARG_LIBS}" ${test_sources} ${helper_sources})
    list(APPEND programs ${folder}_tests)
  endif()
  if(serial_sources)
    _rendivo_test_program(${folder}_serial_tests ${folder} TRUE "${ARG_LIBS}" ${serial_sources} ${helper_sources})
    list(APPEND programs ${folder}_serial_tests)
  endif()
  foreach(program IN LISTS programs)
    if(ARG_DEPENDS)
      add_dependencies(${program} ${ARG_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY RENDIVO_TEST_PROGRAMS ${program})
  endforeach()
  set(RENDIVO_TEST_PROGRAMS ${programs} PARENT_SCOPE)
endfunction()
