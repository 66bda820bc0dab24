# Compiler settings shared by every target, the build-time user-interface mode,
# and the helpers that folders use to declare libraries and tests.

string(TOUPPER "${TOLVEX_UI_MODE}" _ui_mode)
if(_ui_mode STREQUAL "KIVA")
  set(TOLVEX_I_USER_INTERFACE_MODE 1)
  set(TOLVEX_I_LSGRAMP_MENU 0)
  set(TOLVEX_I_MSTAR_MENU 0)
elseif(_ui_mode STREQUAL "FULL")
  set(TOLVEX_I_USER_INTERFACE_MODE 0)
  set(TOLVEX_I_LSGRAMP_MENU 0)
  set(TOLVEX_I_MSTAR_MENU 0)
elseif(_ui_mode STREQUAL "MSTAR")
  set(TOLVEX_I_USER_INTERFACE_MODE 0)
  set(TOLVEX_I_LSGRAMP_MENU 0)
  set(TOLVEX_I_MSTAR_MENU 1)
elseif(_ui_mode STREQUAL "LSGRAMP")
  set(TOLVEX_I_USER_INTERFACE_MODE 0)
  set(TOLVEX_I_LSGRAMP_MENU 1)
  set(TOLVEX_I_MSTAR_MENU 0)
else()
  message(FATAL_ERROR "TOLVEX_UI_MODE must be KIVA, FULL, MSTAR or LSGRAMP, not '${TOLVEX_UI_MODE}'")
endif()
set(TOLVEX_UI_MODE_NAME "${_ui_mode}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tolvex_config.h.in
               ${CMAKE_BINARY_DIR}/generated/tolvex_config.h @ONLY)

add_library(tolvex_build_settings INTERFACE)
target_include_directories(tolvex_build_settings INTERFACE
  ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(tolvex_build_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(TOLVEX_WERROR)
  target_compile_options(tolvex_build_settings INTERFACE -Werror)
endif()
if(TOLVEX_TSAN AND (TOLVEX_SANITIZE OR TOLVEX_FUZZ))
  message(FATAL_ERROR "ThreadSanitizer (TOLVEX_TSAN) cannot be combined with TOLVEX_SANITIZE or TOLVEX_FUZZ")
endif()
if(TOLVEX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TOLVEX_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
endif()
if(TOLVEX_SANITIZE OR TOLVEX_FUZZ)
  target_compile_options(tolvex_build_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tolvex_build_settings INTERFACE -fsanitize=address,undefined)
endif()
if(TOLVEX_FUZZ)
  # Coverage instrumentation for libFuzzer in every library; the fuzz_* programs add -fsanitize=fuzzer.
  # Without the traced comparisons the fuzzer is guided by edges alone, and every other program of the
  # folder (the test programs) runs several times faster.
  if(TOLVEX_FUZZ_COMPARISONS)
    target_compile_options(tolvex_build_settings INTERFACE -fsanitize=fuzzer-no-link)
  else()
    target_compile_options(tolvex_build_settings INTERFACE -fsanitize-coverage=inline-8bit-counters,pc-table)
  endif()
endif()
if(TOLVEX_TSAN)
  target_compile_options(tolvex_build_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tolvex_build_settings INTERFACE -fsanitize=thread)
endif()
# Programs are linked by lld where it is installed (scripts/install-deps.sh installs it): the test programs
# link the whole program's libraries, and lld does that several times faster than the default linker.
option(TOLVEX_LLD "Link with lld when the compiler can use it" ON)
if(TOLVEX_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TOLVEX_HAVE_LLD)
  if(TOLVEX_HAVE_LLD)
    target_link_options(tolvex_build_settings INTERFACE -fuse-ld=lld)
  endif()
endif()
find_package(Threads REQUIRED)
target_link_libraries(tolvex_build_settings INTERFACE Threads::Threads)

# tolvex_library(<name> SOURCES ... [LIBS ...]): a static library of one source folder.
function(tolvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC tolvex_build_settings ${ARG_LIBS})
endfunction()

# Test programs: their own code is compiled without optimisation (it compiles about twice as fast, and the
# code under test is in the libraries, built as configured), with one precompiled header for all of them;
# the main() of tests/support/test_main.cpp is compiled once for all of them.
option(TOLVEX_CTEST_PER_CASE
  "Register every GoogleTest case as a CTest test of its own (one process each); otherwise one CTest test per program" ON)
set(TOLVEX_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")

option(TOLVEX_TEST_PCH "Compile the test programs with one precompiled header (tests/support/test_pch.h)" ON)
option(TOLVEX_TEST_DEBUG_INFO "Debugging information in the test programs' own code" ON)

# The options of the test programs' own code; the precompiled header is shared, so every test target
# (and tolvex_test_main, which builds it) must compile with the same ones.
# The test programs that link Qt are compiled as position-independent code, as Qt asks; the others are too.
function(tolvex_test_code_options target)
  target_compile_options(${target} PRIVATE -O0 -fPIC)
  if(NOT TOLVEX_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g0)
  endif()
  target_compile_definitions(${target} PRIVATE
    TOLVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TOLVEX_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/tests/data/testdata")
endfunction()

# tolvex_test(<name> SOURCES ... [LIBS ...]): a GoogleTest binary, with its cases as CTest tests (or the whole
# program as one, see TOLVEX_CTEST_PER_CASE). Each test process runs in a scratch folder of its own
# (tests/support/test_main.cpp), with Qt's offscreen platform.
function(tolvex_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET tolvex_test_main)
    add_library(tolvex_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(tolvex_test_main PUBLIC tolvex_build_settings GTest::gtest)
    tolvex_test_code_options(tolvex_test_main)
    if(TOLVEX_TEST_PCH)
      target_precompile_headers(tolvex_test_main PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/test_pch.h)
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tolvex_test_main tolvex_build_settings ${ARG_LIBS} GTest::gtest GTest::gmock)
  tolvex_test_code_options(${name})
  if(TOLVEX_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM tolvex_test_main)
  endif()
  set(_workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
  file(MAKE_DIRECTORY ${_workdir})
  if(TOLVEX_CTEST_PER_CASE)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${_workdir}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${TOLVEX_TEST_ENVIRONMENT}" TIMEOUT 600)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${_workdir})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TOLVEX_TEST_ENVIRONMENT}" TIMEOUT 1800)
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/TolvexFuzz.cmake)
