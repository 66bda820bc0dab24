#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (run as root).
set -euo pipefail
# clang and its runtimes build the fuzz programs (libFuzzer) and the ThreadSanitizer tests; lld links every
# program (several times faster than the default linker). OpenBLAS (serial) is the LAPACK that benchmarks
# measure the program's own linear algebra against; the program does not use it.
pkgs=(cmake ninja-build g++ make qt6-base-dev qt6-svg-dev libgl-dev libasound2-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth clang libclang-rt-14-dev lld
      libopenblas-serial-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
