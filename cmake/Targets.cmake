# pv_library(NAME KIND SOURCES... [PUBLIC libs...] [PRIVATE libs...] [INCLUDE dirs...])
# KIND is SHARED or STATIC. A library whose sources are not written yet is an
# INTERFACE target, so the link graph configures while it is being filled in.
function(pv_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC;PRIVATE;INCLUDE" ${ARGN})
  if(A_SOURCES)
    add_library(${name} ${kind} ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
    if(kind STREQUAL "SHARED")
      install(TARGETS ${name} LIBRARY DESTINATION lib)
    endif()
  else()
    message(STATUS "${name}: no sources yet")
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC})
    target_include_directories(${name} INTERFACE ${A_INCLUDE})
  endif()
endfunction()

# pv_sources(VAR DIR...): the C and C++ sources directly inside each DIR.
function(pv_sources var)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    list(APPEND all ${found})
  endforeach()
  list(SORT all)
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# pv_test(NAME SOURCES... LIBS libs... [PLAIN_NAMES]): one GoogleTest program, registered with CTest.
# Its main (tests/support/TestMain.cpp) selects the headless host and the reference
# device unless the environment says otherwise, and sets PV_SOURCE_DIR and PV_BIN_DIR.
# PLAIN_NAMES: CTest names are GoogleTest's own, without the printed parameter value that
# would otherwise trail the names a suite's name generator gives (raw bytes, addresses).
function(pv_test name)
  cmake_parse_arguments(A "PLAIN_NAMES" "" "SOURCES;LIBS" ${ARGN})
  set(present)
  foreach(src ${A_SOURCES})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src} OR EXISTS ${src})
      list(APPEND present ${src})
    else()
      message(WARNING "${name}: source ${src} does not exist")
    endif()
  endforeach()
  set(A_SOURCES ${present})
  if(NOT A_SOURCES)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} pv_test_main)
  set(pretty)
  if(A_PLAIN_NAMES)
    set(pretty NO_PRETTY_VALUES)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    ${pretty})
endfunction()
