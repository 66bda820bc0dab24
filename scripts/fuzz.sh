#!/usr/bin/env bash
# Builds every libFuzzer program (the targets named fuzz_*) with clang++ in build-fuzz/, every library
# instrumented, in the analysis program's mode (FULL), and runs each for a bounded time. Fails when a program
# finds an input that crashes, hangs, leaks or runs into undefined behaviour; the input is kept in
# build-fuzz/fuzz-runs/<target>/.
#   bash scripts/fuzz.sh [target ...]      (default: every fuzz_* target)
# Environment:
#   TOLVEX_FUZZ_SECONDS   run time of each program (default 60)
#   TOLVEX_FUZZ_SECONDS_<target>   run time of that program, in place of TOLVEX_FUZZ_SECONDS
#   TOLVEX_JOBS           programs run side by side, and compile jobs (default: scripts/jobs.sh)
#   TOLVEX_BUILD_DIR      the build folder (default build-fuzz); one already configured with TOLVEX_FUZZ=ON
#                         is used with its own options
#   TOLVEX_WERROR=1       warnings are errors
# Seeds: a folder tests/<folder>/<target>_corpus/, when present, starts the program's corpus; the inputs
# found go to build-fuzz/fuzz-runs/<target>/corpus/ and are reused by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${TOLVEX_FUZZ_SECONDS:-60}
source scripts/jobs.sh
jobs=$(tolvex_jobs)
dir=${TOLVEX_BUILD_DIR:-build-fuzz}
root=$(pwd)

mkdir -p "$dir"
# A folder already built for fuzzing (such as the sanitizer build of scripts/test.sh) is used as it is.
if ! grep -q '^TOLVEX_FUZZ:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  if [ "${TOLVEX_WERROR:-0}" = "1" ]; then werror=ON; else werror=OFF; fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_UI_MODE=FULL \
    -DTOLVEX_FUZZ=ON -DTOLVEX_SANITIZE=OFF -DTOLVEX_TSAN=OFF -DTOLVEX_TESTS=ON -DTOLVEX_BENCH=OFF -DTOLVEX_WERROR="$werror" \
    -UTOLVEX_FOLDERS -UTOLVEX_NUMERICS_SUBFOLDERS > "$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; exit 1; }
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cmake --build "$dir" --target help | sed -nE 's/^(fuzz_[A-Za-z0-9_]+):.*/\1/p' | sort -u)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz_* targets found"
  exit 1
fi
echo "fuzz targets: ${targets[*]} (${seconds} s each, ${jobs} at a time)"
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen

# One program: its own working folder (readers may write beside), the found corpus, the seeds.
run_one() {
  local target=$1
  local limit_var="TOLVEX_FUZZ_SECONDS_$target"
  local limit=${!limit_var:-$seconds}
  local exe
  exe=$(find "$root/$dir" -type f -name "$target" -perm -u+x | head -1)
  local work="$root/$dir/fuzz-runs/$target"
  mkdir -p "$work/corpus" "$work/scratch"
  local seeds=()
  while IFS= read -r s; do seeds+=("$s"); done < <(find -L "$root/tests" -type d -name "${target}_corpus")
  if [ -z "$exe" ]; then
    echo "FAILED $target: program not built"
    return 1
  fi
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  if (cd "$work/scratch" && "$exe" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "${seeds[@]}" > "$work/log.txt" 2>&1); then
    echo "ok     $target (${limit} s): $(grep -E '^stat::number_of_executed_units' "$work/log.txt" | awk '{print $2}') inputs," \
         "$(ls "$work/corpus" | wc -l) in the corpus"
  else
    echo "FAILED $target (log $work/log.txt):"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|==[0-9]+==|^ *#[0-9]+ |terminate|what\(\)' "$work/log.txt" |
      head -40 || tail -20 "$work/log.txt"
    # the input that failed, as text and bytes, so that a run elsewhere can be repeated here
    for unit in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -f "$unit" ] || continue
      echo "input $(basename "$unit") ($(wc -c < "$unit") bytes, base64):"
      head -c 4096 "$unit" | base64 | head -60
    done
    return 1
  fi
}

failed=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$target" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=$((failed + 1))
done
if [ "$failed" -gt 0 ]; then
  echo "$failed fuzz target(s) failed"
  exit 1
fi
echo "every fuzz target ran ${seconds} s without a fault"
