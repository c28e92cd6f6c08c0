#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build and once with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
# Most tests wait on pseudo-terminals, sockets, timers and Xvfb rather than
# compute: two more at a time than there are cores keep the cores busy.
jobs=$(($(nproc) + 2))
# Line tables only (-g1): a report still names file and line, and the build
# takes about a quarter less compile time than with full debug information.
bash scripts/build.sh build "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
(cd build && ctest --output-on-failure -j"$jobs")

bash scripts/build.sh build-asan -DVR_SANITIZE=ON -DVR_BENCHMARKS=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")
echo "All tests passed."
