# Build conventions shared by every directory.
#
#   vorlak_library(<target> SOURCES ... [DEPS ...])   one static library per directory
#   vorlak_program(<target> SOURCES ... [DEPS ...])   a program
#   vorlak_test(<target> SOURCES ... [DEPS ...])      a GoogleTest program registered with CTest
#   vorlak_bench(<target> SOURCES ... [DEPS ...])     a Google Benchmark program
#   vorlak_fuzz(<target> SOURCES ... [DEPS ...])      a libFuzzer harness (VORLAK_FUZZ builds only)
#
# Include paths are rooted at the repository: #include "library/dos/memory.h".

add_library(vorlak_options INTERFACE)
target_include_directories(vorlak_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(vorlak_options INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
  -Wformat=2 -ffp-contract=off -fno-strict-aliasing)
if(VORLAK_WERROR)
  target_compile_options(vorlak_options INTERFACE -Werror)
endif()
if(VORLAK_SANITIZE)
  target_compile_options(vorlak_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vorlak_options INTERFACE -fsanitize=address,undefined)
endif()

function(vorlak_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC vorlak_options ${A_DEPS})
endfunction()

function(vorlak_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS})
endfunction()

function(vorlak_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "VORLAK_VIDEO=headless;VORLAK_AUDIO=headless")
endfunction()

function(vorlak_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS} benchmark::benchmark_main)
endfunction()

function(vorlak_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VORLAK_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS})
endfunction()

# Directory-wide forms: every .cpp of the directory goes into its one library, and
# every *_test.cpp of a test directory becomes its own test program, named after the
# directory and the file (tests/library/dos/memory_test.cpp -> library_dos_memory_test).
function(vorlak_directory_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x ${A_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT sources)
    # An empty directory still gives a library, so that its dependants link.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  vorlak_library(${name} SOURCES ${sources} DEPS ${A_DEPS})
endfunction()

function(vorlak_directory_tests)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    vorlak_test(${prefix}_${stem} SOURCES ${t} DEPS ${A_DEPS})
  endforeach()
endfunction()

# A test folder without its own CMakeLists.txt takes the directory-wide form.
function(vorlak_test_folder rel)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/${rel})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  elseif(IS_DIRECTORY ${dir})
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    string(REPLACE "/" "_" prefix "${rel}")
    foreach(t ${tests})
      get_filename_component(stem ${t} NAME_WE)
      vorlak_test(${prefix}_${stem} SOURCES ${t} DEPS ${A_DEPS})
    endforeach()
  endif()
endfunction()
