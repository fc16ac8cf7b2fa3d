# Shared build rules: every subsystem folder is one static library built from its *.cpp files,
# with one test program built from tests/*.cpp.

# Designated initialisers name the fields they set and leave the rest to their defaults; GCC 12 would
# still warn about every field they leave out.
set(SOLVANE_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# GCC 12 reports overlapping copies inside libstdc++'s string concatenation at -O2 that cannot happen
# (its bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND SOLVANE_WARNINGS -Wno-restrict)
endif()
set(SOLVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(solvane_sanitize target)
  if(SOLVANE_SANITIZE)
    target_compile_options(${target} PRIVATE ${SOLVANE_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${SOLVANE_SANITIZER_FLAGS})
  endif()
endfunction()

# solvane_library(<name> [EXCLUDE <file names>...] [LINK <libs>...]); EXCLUDE keeps a program's entry out.
function(solvane_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${SOLVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  solvane_sanitize(${name})
endfunction()

# solvane_testing_library(<name> [LINK <libs>...]): a folder's test support from testing/ (fakes of its
# interfaces, scratch folders, private services), linked by test programs and benchmarks, never by the
# products. Header-only until the folder has a testing/*.cpp.
function(solvane_testing_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE ${SOLVANE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    solvane_sanitize(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# The test program of a folder, from its tests/*.cpp plus `extra` sources; every test case becomes a
# CTest test. Returns with no program when the folder has no tests yet.
function(solvane_test_program name extra links environment)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${extra})
  target_compile_definitions(${name} PRIVATE
    SOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SOLVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${links} Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "${environment}")
endfunction()

# solvane_tests(<name> [LINK <libs>...]): one GoogleTest program from tests/*.cpp.
function(solvane_tests name)
  if(NOT SOLVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  solvane_test_program(${name} "" "${ARG_LINK};GTest::gmock;GTest::gtest_main" "")
  if(TARGET ${name})
    target_compile_options(${name} PRIVATE ${SOLVANE_WARNINGS})
    solvane_sanitize(${name})
  endif()
endfunction()

# Qt code is not instrumented (Qt itself is not), but it links against the instrumented libraries
# below it, so a program that contains Qt code still needs the sanitizer runtime at link time.
function(solvane_qt_target target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_compile_options(${target} PRIVATE ${SOLVANE_WARNINGS})
  if(SOLVANE_SANITIZE)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE ${SOLVANE_SANITIZER_FLAGS})
    endif()
  endif()
endfunction()

# solvane_qt_library(<name> [EXCLUDE <file names>...] [FOLDERS <subfolders>...] [LINK <libs>...]): like
# solvane_library, for Qt code; the sources of FOLDERS (feature folders of one library) belong to it too.
function(solvane_qt_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK;FOLDERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  solvane_qt_target(${name})
endfunction()

# solvane_qt_tests(<name> [FOLDERS <subfolders>...] [LINK <libs>...]): the test program of a Qt folder,
# with the tests of its feature folders from tests/<subfolder>/*.cpp. Its main starts a QApplication on
# the offscreen platform, so the tests need no display.
function(solvane_qt_tests name)
  if(NOT SOLVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK;FOLDERS" ${ARGN})
  set(extra "${PROJECT_SOURCE_DIR}/interface/testing/qt_test_main.cpp")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB folder_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp")
    list(APPEND extra ${folder_tests})
  endforeach()
  solvane_test_program(${name} "${extra}" "${ARG_LINK};GTest::gmock;GTest::gtest" "QT_QPA_PLATFORM=offscreen")
  if(TARGET ${name})
    solvane_qt_target(${name})
  endif()
endfunction()
