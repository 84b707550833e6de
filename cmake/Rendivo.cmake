# Files compiled together in one unity group: a larger group instantiates
# and instruments each shared template (the test framework's, Qt's) once for
# more files; a smaller one leaves more groups to build side by side.
set(RENDIVO_UNITY_GROUP_SIZE 16 CACHE STRING "Most library source files in one unity group")
set(RENDIVO_TEST_UNITY_GROUP_SIZE 16 CACHE STRING "Most test source files in one unity group")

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
# Targets with the same set share one precompiled header, made once by a
# small target of its own (rendivo_pch_<hash>): a header costs 20 to 50 s to
# precompile, and most folders need the same few sets. The compiler uses a
# precompiled header only where the macros it depends on agree, so the owner
# defines no macro its users lack: it links only the Qt modules of the set,
# and for the test programs the test support, which every one of them links.
function(rendivo_precompile_headers target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "EXTRA" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
    return()
  endif()
  _rendivo_all_links(links ${target})
  set(headers ${RENDIVO_PCH_CORE})
  set(owner_links Qt6::Core)
  if(QCoro6::Core IN_LIST links OR QCoro::Core IN_LIST links)
    list(APPEND headers ${RENDIVO_PCH_QCORO})
    list(APPEND owner_links QCoro6::Core)
  endif()
  if(Qt6::Gui IN_LIST links OR Qt6::Widgets IN_LIST links)
    list(APPEND headers ${RENDIVO_PCH_GUI})
    list(APPEND owner_links Qt6::Gui)
  endif()
  if(Qt6::Widgets IN_LIST links)
    list(APPEND headers ${RENDIVO_PCH_WIDGETS})
    list(APPEND owner_links Qt6::Widgets)
  endif()
  list(APPEND headers ${ARG_EXTRA})
  if("<QTest>" IN_LIST headers)
    # The test support's interface gives every test program the same
    # modules and macros (tests/CMakeLists.txt): one header serves them all.
    set(owner_links rendivo_test_support)
  else()
    # Libraries whose interface defines macros the headers test (the
    # pkg-config ones pass -D flags such as -D_REENTRANT).
    foreach(lib GTest::gtest GTest::gmock benchmark::benchmark)
      if(${lib} IN_LIST links)
        list(APPEND owner_links ${lib})
      endif()
    endforeach()
    foreach(lib IN LISTS links)
      if(lib MATCHES "^PkgConfig::" AND TARGET ${lib})
        get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
        get_target_property(definitions ${lib} INTERFACE_COMPILE_DEFINITIONS)
        if(options OR definitions)
          list(APPEND owner_links ${lib})
        endif()
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES owner_links)
  list(SORT owner_links)
  # Position-independent code must agree too.
  get_target_property(type ${target} TYPE)
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY" OR pic)
    set(pic ON)
  else()
    set(pic OFF)
  endif()
  # So must the folder's compile options, which a folder may change.
  get_directory_property(folder_options COMPILE_OPTIONS)
  string(MD5 key "${headers}|${owner_links}|${pic}|${folder_options}")
  string(SUBSTRING ${key} 0 12 key)
  set(owner rendivo_pch_${key})
  if(NOT TARGET ${owner})
    set(stub ${PROJECT_BINARY_DIR}/rendivo_pch_stub.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Compiled only to make a shared precompiled header.\n")
    endif()
    add_library(${owner} OBJECT ${stub})
    target_link_libraries(${owner} PRIVATE ${owner_links})
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ${pic} AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(${owner} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# moc for the folders' libraries, given only the project's own include
# folders: moc reads every header a header includes, and the toolkit's (a
# QWidget header draws in most of Qt) cost it a second per header, twenty
# times what our own class declarations cost. It needs no more than these to
# write the meta-object code; a Qt type the code uses is complete in the
# source file that includes it (moc_<name>.cpp at its end).
set(RENDIVO_MOC ${PROJECT_BINARY_DIR}/rendivo-moc)
get_target_property(_rendivo_qt_moc Qt6::moc IMPORTED_LOCATION)
file(CONFIGURE OUTPUT ${RENDIVO_MOC} @ONLY CONTENT [=[#!/bin/sh
# Made by cmake/Rendivo.cmake: moc without the include folders from outside
# the source and build trees.
for argument do
  shift
  case $argument in
    "-I@PROJECT_SOURCE_DIR@" | "-I@PROJECT_SOURCE_DIR@"/* | "-I@PROJECT_BINARY_DIR@" | "-I@PROJECT_BINARY_DIR@"/*) ;;
    -I*) continue ;;
  esac
  set -- "$@" "$argument"
done
exec "@_rendivo_qt_moc@" "$@"
]=])
file(CHMOD ${RENDIVO_MOC} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
     WORLD_EXECUTE)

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
  _rendivo_unity_groups(rendivo_${folder} ${RENDIVO_UNITY_GROUP_SIZE} ${cpp_sources})
  rendivo_precompile_headers(rendivo_${folder})
  set_target_properties(rendivo_${folder} PROPERTIES AUTOMOC_EXECUTABLE ${RENDIVO_MOC})
  # Each source file includes the meta-object code of its own header at its
  # end (moc_<name>.cpp), so that it compiles within the file's unity group,
  # whose headers are parsed already. The generated collection file is then
  # empty and needs no precompiled header, which costs seconds to load.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/rendivo_${folder}_autogen/mocs_compilation.cpp
                              TARGET_DIRECTORY rendivo_${folder} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_property(GLOBAL APPEND PROPERTY RENDIVO_LIBRARIES rendivo::${folder})
endfunction()

# _rendivo_unity_groups(<target> <size> <source>...): compiles the target's files in
# groups of up to <size> (a unity build): each used template and inline
# function is then instantiated and instrumented once per group instead of
# once per file, which nearly halves the compile time of a folder.
# Names at file level (helpers in anonymous namespaces, static constants,
# types) would collide within a group, so two files that declare the same
# name at file level go into different groups; a file that defines macros
# compiles alone. `PrintTo` is the test framework's printer, always an
# overload for a type of the file's own, so it never collides.
function(_rendivo_unity_groups target group_size)
  set(ident "[A-Za-z_][A-Za-z0-9_]*")
  set(type_prefix "[A-Za-z_][A-Za-z0-9_:<>, *&]*")
  set(group_count 0)
  foreach(src IN LISTS ARGN)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${src} lines REGEX "^[A-Za-z#]")
    set(names)
    set(is_alone FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^#(define|undef) ")
        set(is_alone TRUE)
      elseif(line MATCHES "^(namespace|using namespace|extern) ")
      elseif(line MATCHES "^(struct|class|enum class|enum|union) (${ident})")
        list(APPEND names ${CMAKE_MATCH_2})
      elseif(line MATCHES "^using (${ident}) =")
        list(APPEND names ${CMAKE_MATCH_1})
      elseif(line MATCHES "^${type_prefix} (${ident}) ?(\\(|=|\\{|;|\\[)")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(is_alone)
      continue()
    endif()
    list(REMOVE_DUPLICATES names)
    list(REMOVE_ITEM names PrintTo)
    # The first group with room and none of the file's names.
    set(chosen "")
    foreach(index RANGE ${group_count})
      if(NOT chosen STREQUAL "" OR index EQUAL group_count)
        continue()
      endif()
      list(LENGTH group_${index}_files size)
      if(size GREATER_EQUAL group_size)
        continue()
      endif()
      set(clash FALSE)
      foreach(name IN LISTS names)
        if(name IN_LIST group_${index}_names)
          set(clash TRUE)
          break()
        endif()
      endforeach()
      if(NOT clash)
        set(chosen ${index})
      endif()
    endforeach()
    if(chosen STREQUAL "")
      set(chosen ${group_count})
      math(EXPR group_count "${group_count} + 1")
      set(group_${chosen}_names)
      set(group_${chosen}_files)
    endif()
    list(APPEND group_${chosen}_names ${names})
    list(APPEND group_${chosen}_files ${src})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A group's generated file is the main file, so a test fixture in a file's
  # anonymous namespace looks to the compiler like one of a header's.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  if(group_count GREATER 0)
    math(EXPR last "${group_count} - 1")
    foreach(index RANGE ${last})
      set_source_files_properties(${group_${index}_files} TARGET_DIRECTORY ${target}
                                  PROPERTIES UNITY_GROUP ${target}_${index})
    endforeach()
  endif()
endfunction()

# _rendivo_test_program(<name> <folder> <serial> <libs> <sources>...)
function(_rendivo_test_program name folder serial libs)
  add_executable(${name} ${ARGN})
  _rendivo_unity_groups(${name} ${RENDIVO_TEST_UNITY_GROUP_SIZE} ${ARGN})
  target_link_libraries(${name} PRIVATE ${libs} rendivo_test_support)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  rendivo_precompile_headers(${name} EXTRA ${RENDIVO_PCH_TEST})
  # ctest runs the program through the launcher (tests/CMakeLists.txt).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${RENDIVO_TEST_LAUNCHER})
  add_dependencies(${name} rendivo_test_launcher)
  # ctest runs the tests one suite per process: the suites are listed from the
  # built program before the tests run (cmake/RendivoTestSuites.cmake), again
  # whenever the program is newer than the list.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${ctest_file}]==] OR NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==]
     OR NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/cmake/RendivoTestSuites.cmake]==]
     OR NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/tests/SuiteCosts.txt]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/RendivoTestSuites.cmake]==])
    rendivo_discover_suites([==[$<TARGET_FILE:${name}>]==] [==[${RENDIVO_TEST_LAUNCHER}]==]
                            [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${folder}]==] ${serial} [==[${ctest_file}]==])
  endif()
  include([==[${ctest_file}]==])
else()
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
endfunction()

# rendivo_add_tests(<folder> LIBS ... [SERIAL <file> ...] [DEPENDS <target> ...])
# Every tests/<folder>/*Test.cpp is built into one test program, <folder>_tests,
# whose tests ctest runs one suite per process, by the suite's name.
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

# rendivo_helper_beside_tests(<helper target> <test program>...): a link to the
# helper program beside each test program, where the code under test looks
# for it, as the application finds it beside its own file.
function(rendivo_helper_beside_tests helper)
  foreach(program IN LISTS ARGN)
    add_dependencies(${program} ${helper})
    add_custom_command(TARGET ${program} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${helper}>
                               $<TARGET_FILE_DIR:${program}>/$<TARGET_FILE_NAME:${helper}>
                       VERBATIM)
  endforeach()
endfunction()
