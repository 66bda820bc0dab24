#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/jobs.sh
cmake -S . -B build -G Ninja -DTOLVEX_TESTS=OFF -DTOLVEX_BENCH=OFF
cmake --build build -j "$(tolvex_jobs)" --target tolvex
exec ./build/app/tolvex "$@"
