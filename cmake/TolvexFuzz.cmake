# libFuzzer programs for the readers of outside files (clang only; not part of the test suite). Each is
# named fuzz_* and run from the build folder as
#     ./fuzz_<reader> -max_total_time=60 [corpus folder]
# With -DTOLVEX_FUZZ=ON every library is built with the fuzzer's coverage instrumentation and the
# sanitizers as well (cmake/TolvexOptions.cmake), so that the fuzzer is guided by the readers' own branches
# and their faults are caught where they happen; without it only the fuzz programs themselves are
# instrumented.
# tolvex_fuzz_target(<name> SOURCES ... [LIBS ...]): a libFuzzer program; nothing with another compiler.
function(tolvex_fuzz_target name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tolvex_build_settings ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
