# Build conventions shared by every directory.
#
#   vorlak_library(<target> SOURCES ... [DEPS ...] [UNITY])
#                                                     one static library per directory
#   vorlak_program(<target> SOURCES ... [DEPS ...] [UNITY])
#                                                     a program; UNITY: compiled as a unity build
#   vorlak_test(<target> SOURCES ... [DEPS ...] [LABELS ...] [DATA_SET])
#                                                     a GoogleTest program registered with CTest,
#                                                     its tests labelled `unit` unless given labels;
#                                                     DATA_SET: its tests use the built data set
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

# Unity builds of the test programs and of the libraries and programs that ask for one
# (UNITY): their files are compiled VORLAK_UNITY_BATCH to a compiler run, so the headers they
# share (GoogleTest, the standard library, the game's) are read once per batch rather than
# once per file. The files of a batch are one translation unit: names at file scope,
# anonymous namespaces and statics included, are unique across the target (a prefix of
# the file: `ipx_now`, not `now`), and each file includes what it uses itself. An error
# still names its file and line.
function(vorlak_unity name)
  if(VORLAK_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VORLAK_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ takes a type in a file's anonymous namespace for one from a header once the
      # file is part of a batch; the warning means nothing there.
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(vorlak_library name)
  cmake_parse_arguments(A "UNITY" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC vorlak_options ${A_DEPS})
  if(A_UNITY)
    vorlak_unity(${name})
  endif()
endfunction()

function(vorlak_program name)
  cmake_parse_arguments(A "UNITY" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS})
  if(A_UNITY)
    vorlak_unity(${name})
  endif()
endfunction()

# The data set the data builder writes, built once per test run into the build tree by the
# CTest fixture `vorlak_data_set` (tests/CMakeLists.txt) rather than once per test. A test
# that needs it requires the fixture and copies the tree (tests/whole/data_set.h) before it
# changes anything: the shared tree is never written by a test.
set(VORLAK_DATA_SET_DIR ${PROJECT_BINARY_DIR}/data-set)

# The environment of every test of a test program: no window and no sound device.
set(VORLAK_TEST_ENVIRONMENT "VORLAK_VIDEO=headless;VORLAK_AUDIO=headless")

function(vorlak_test name)
  cmake_parse_arguments(A "DATA_SET" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS} GTest::gtest_main GTest::gmock)
  vorlak_unity(${name})
  # Tests find the repository's data/ folder through this, not through __FILE__ (which a
  # compiler cache or a relative build may give as a relative path).
  target_compile_definitions(${name} PRIVATE VORLAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(data_set_fixture "")
  if(A_DATA_SET)
    add_dependencies(${name} mkdata)
    target_compile_definitions(${name} PRIVATE VORLAK_DATA_SET_DIR="${VORLAK_DATA_SET_DIR}")
    set(data_set_fixture vorlak_data_set)
  endif()
  # One CTest test per GoogleTest suite, found when ctest runs (cmake/test_suites.cmake).
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(vorlak_suites_name [==[${name}]==])
set(vorlak_suites_program [==[$<TARGET_FILE:${name}>]==])
set(vorlak_suites_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(vorlak_suites_list [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(vorlak_suites_settings [==[${include_file}]==])
set(vorlak_suites_labels [==[${A_LABELS}]==])
set(vorlak_suites_environment [==[${VORLAK_TEST_ENVIRONMENT}]==])
set(vorlak_suites_fixtures [==[${data_set_fixture}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
  # A harness compiles the code it reads itself (so that libFuzzer sees its coverage) and
  # links that code's library too: such a file stays out of its library's unity batches, so
  # the linker never pulls a second copy of it from the library.
  foreach(source ${A_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(dir ${source} DIRECTORY)
    if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      set_source_files_properties(${source} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE vorlak_options ${A_DEPS})
endfunction()

# Directory-wide forms: every .cpp of the directory goes into its one library.
function(vorlak_directory_library name)
  cmake_parse_arguments(A "UNITY" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x ${A_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT sources)
    # An empty directory still gives a library, so that its dependants link.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  set(unity "")
  if(A_UNITY)
    set(unity UNITY)
  endif()
  vorlak_library(${name} SOURCES ${sources} DEPS ${A_DEPS} ${unity})
endfunction()

# Every *_test.cpp of the test folder tests/<rel> goes into one test program named after
# the folder (tests/library/dos -> library_dos_tests): one link per folder, not one per
# file. The files share the program, so each keeps its helpers in an anonymous namespace
# and names its test suites uniquely across the project. New files join by the glob.
function(vorlak_folder_test_program rel)
  cmake_parse_arguments(A "DATA_SET" "" "DEPS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${rel}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  string(REPLACE "/" "_" prefix "${rel}")
  set(data_set "")
  if(A_DATA_SET)
    set(data_set DATA_SET)
  endif()
  vorlak_test(${prefix}_tests SOURCES ${tests} DEPS ${A_DEPS} LABELS ${A_LABELS} ${data_set})
endfunction()

# The same from the test folder's own CMakeLists.txt.
function(vorlak_directory_tests)
  cmake_parse_arguments(A "DATA_SET" "" "DEPS;LABELS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  set(data_set "")
  if(A_DATA_SET)
    set(data_set DATA_SET)
  endif()
  vorlak_folder_test_program(${rel} DEPS ${A_DEPS} LABELS ${A_LABELS} ${data_set})
endfunction()

# A test folder without its own CMakeLists.txt takes the folder-wide form.
function(vorlak_test_folder rel)
  cmake_parse_arguments(A "" "" "DEPS;LABELS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/${rel})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  elseif(IS_DIRECTORY ${dir})
    vorlak_folder_test_program(${rel} DEPS ${A_DEPS} LABELS ${A_LABELS})
  endif()
endfunction()
