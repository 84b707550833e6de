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
  set_property(GLOBAL APPEND PROPERTY RENDIVO_LIBRARIES rendivo::${folder})
endfunction()

# rendivo_add_tests(<folder> LIBS ... [SERIAL <program> ...])
# Every tests/<folder>/*Test.cpp becomes one test program of the same name, discovered by ctest.
# The tests of the SERIAL programs run alone, never beside other tests.
# Shared test helpers of the folder (files not ending in Test.cpp) are compiled into each program.
function(rendivo_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS;SERIAL" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB helper_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(REMOVE_ITEM helper_sources ${test_sources})
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src} ${helper_sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} rendivo_test_support)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    set(serial FALSE)
    if(name IN_LIST ARG_SERIAL)
      set(serial TRUE)
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      # The test entry point chooses the offscreen platform itself; a list
      # value here would split the PROPERTIES list and lose the label.
      PROPERTIES LABELS ${folder} RUN_SERIAL ${serial})
  endforeach()
endfunction()
