#!/usr/bin/env bash
# Runs the thread tests under ThreadSanitizer: the Lamm solver's thread pool (tests/lamm/thread_pool_test.cpp)
# and the threaded normal equations of the continuous distributions
# (tests/distributions/normal_equation_threads_test.cpp), in a clang build of the libraries below them and of
# their test programs in build-tsan/. Fails on a data race.
# Environment: TOLVEX_JOBS (compile jobs), TOLVEX_BUILD_DIR (default build-tsan), TOLVEX_WERROR=1 (warnings are
# errors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/jobs.sh
jobs=$(tolvex_jobs)
dir=${TOLVEX_BUILD_DIR:-build-tsan}
mkdir -p "$dir"
if [ "${TOLVEX_WERROR:-0}" = "1" ]; then werror=ON; else werror=OFF; fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DTOLVEX_TSAN=ON -DTOLVEX_SANITIZE=OFF -DTOLVEX_FUZZ=OFF -DTOLVEX_TESTS=ON -DTOLVEX_BENCH=OFF -DTOLVEX_WERROR="$werror" \
  -DTOLVEX_FOLDERS="numerics;platform;lamm;plot;planning;data;fitting;distributions" \
  -DTOLVEX_NUMERICS_SUBFOLDERS="hydro;services" > "$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target lamm_tests distributions_thread_tests
# The test suites of a file, e.g. "LammThreads.*".
suites() {
  grep -oE '^TEST(_F|_P)?\([A-Za-z0-9_]+' "$1" | sed -E 's/.*\(//' | sort -u | sed 's/$/.*/' | paste -sd: -
}
root=$(pwd)
mkdir -p "$dir/tsan-run"
cd "$dir/tsan-run"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
"../tests/lamm/lamm_tests" --gtest_filter="$(suites "$root/tests/lamm/thread_pool_test.cpp")"
QT_QPA_PLATFORM=offscreen "../tests/distributions/distributions_thread_tests" \
  --gtest_filter="$(suites "$root/tests/distributions/normal_equation_threads_test.cpp")"
