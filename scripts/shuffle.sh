#!/usr/bin/env bash
# Runs every test program of a built folder as one process in shuffled order, with three seeds, so a test
# that depends on state left by another fails here. Usage: scripts/shuffle.sh [build folder] (default build/).
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
seeds=${TOLVEX_SHUFFLE_SEEDS:-"1 2 3"}
export QT_QPA_PLATFORM=offscreen
mapfile -t programs < <(find "$dir/tests" -type f -executable -name '*_tests' | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no test programs in $dir/tests" >&2
  exit 1
fi
failed=0
for program in "${programs[@]}"; do
  abs=$(realpath "$program")
  work="${abs}_work" # the folder CTest runs the program in
  mkdir -p "$work"
  for seed in $seeds; do
    if ! (cd "$work" && "$abs" \
          --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 > "$work/shuffle-$seed.log" 2>&1); then
      echo "FAILED: $program with --gtest_shuffle --gtest_random_seed=$seed (log: $work/shuffle-$seed.log)"
      tail -n 30 "$work/shuffle-$seed.log"
      failed=1
    fi
  done
done
[ $failed -eq 0 ] && echo "shuffled order: ${#programs[@]} test programs passed with seeds $seeds"
exit $failed
