#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTOLVEX_TESTS=OFF -DTOLVEX_BENCH=OFF
cmake --build build --target tolvex
exec ./build/app/tolvex "$@"
