#!/usr/bin/env bash
# Runs every test program of a built folder as one process in shuffled order, so that a test that depends on
# state left by another fails here. Usage: scripts/shuffle.sh [build folder] (default build/).
# Environment: TOLVEX_SHUFFLE_SEEDS (default "1 2 3"), TOLVEX_JOBS (programs run side by side; default
# scripts/jobs.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
seeds=${TOLVEX_SHUFFLE_SEEDS:-"1 2 3"}
source scripts/jobs.sh
jobs=$(tolvex_jobs)
export QT_QPA_PLATFORM=offscreen
mapfile -t programs < <(find "$dir/tests" -type f -executable -name '*_tests' | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no test programs in $dir/tests" >&2
  exit 1
fi
# One program with one seed, in the folder CTest runs it in; prints the failure and its log's tail.
run_one() {
  local program=$1 seed=$2 abs work
  abs=$(realpath "$program")
  work="${abs}_work"
  mkdir -p "$work"
  if ! (cd "$work" && "$abs" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 \
        > "$work/shuffle-$seed.log" 2>&1); then
    echo "FAILED: $program with --gtest_shuffle --gtest_random_seed=$seed (log: $work/shuffle-$seed.log)"
    tail -n 30 "$work/shuffle-$seed.log"
    return 1
  fi
}
export -f run_one
failed=0
for seed in $seeds; do
  printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seed" || failed=1
done
[ $failed -eq 0 ] && echo "shuffled order: ${#programs[@]} test programs passed with seeds $seeds"
exit $failed
