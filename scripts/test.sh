#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# The build folder's options are set here, whatever was configured there before: tests and benchmarks on,
# every source folder built, each test program one CTest test. The environment chooses the rest:
#   TOLVEX_SANITIZE=1   AddressSanitizer and UndefinedBehaviorSanitizer (clang, assertions on, -O1), in
#                       build-sanitize/; the libraries carry the fuzzer's edge coverage as well, so that
#                       scripts/fuzz.sh builds its programs in the same folder
#   TOLVEX_UI_MODE      KIVA, FULL, MSTAR or LSGRAMP (default: as configured before, at first KIVA)
#   TOLVEX_WERROR=1     warnings are errors
#   TOLVEX_BUILD_DIR    the build folder (default build/, or build-sanitize/)
#   TOLVEX_JOBS         parallel compile and test jobs (default: scripts/jobs.sh)
#   TOLVEX_CTEST_PER_CASE=1  every test case a CTest test of its own (slower: one process per case)
#   TOLVEX_TEST_DEBUG_INFO=1 debugging information in the test programs' own code (left out to build faster)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/jobs.sh
jobs=$(tolvex_jobs)
args=(-G Ninja -DTOLVEX_TESTS=ON -UTOLVEX_FOLDERS -UTOLVEX_NUMERICS_SUBFOLDERS)
if [ "${TOLVEX_CTEST_PER_CASE:-0}" = "1" ]; then args+=(-DTOLVEX_CTEST_PER_CASE=ON); else args+=(-DTOLVEX_CTEST_PER_CASE=OFF); fi
if [ "${TOLVEX_TEST_DEBUG_INFO:-0}" = "1" ]; then args+=(-DTOLVEX_TEST_DEBUG_INFO=ON); else args+=(-DTOLVEX_TEST_DEBUG_INFO=OFF); fi
if [ "${TOLVEX_SANITIZE:-0}" = "1" ]; then
  dir=${TOLVEX_BUILD_DIR:-build-sanitize}
  args+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"
         -DTOLVEX_SANITIZE=ON -DTOLVEX_FUZZ=ON -DTOLVEX_FUZZ_COMPARISONS=OFF -DTOLVEX_TSAN=OFF -DTOLVEX_BENCH=OFF)
else
  dir=${TOLVEX_BUILD_DIR:-build}
  args+=(-DTOLVEX_SANITIZE=OFF -DTOLVEX_FUZZ=OFF -DTOLVEX_TSAN=OFF -DTOLVEX_BENCH=ON)
fi
if [ -n "${TOLVEX_UI_MODE:-}" ]; then args+=(-DTOLVEX_UI_MODE="$TOLVEX_UI_MODE"); fi
if [ "${TOLVEX_WERROR:-0}" = "1" ]; then args+=(-DTOLVEX_WERROR=ON); else args+=(-DTOLVEX_WERROR=OFF); fi
cmake -S . -B "$dir" "${args[@]}"
cmake --build "$dir" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error
