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

# While the normal build's tests wait, the sanitizer build compiles, at the
# lowest priority: the tests get a core whenever they want one, the compiler
# takes what they leave (on 2 cores this saves about two minutes).
(cd build && ctest --output-on-failure -j"$jobs") >build/ctest.log 2>&1 &
normal_tests=$!
nice -n 19 bash scripts/build.sh build-asan -DVR_SANITIZE=ON -DVR_BENCHMARKS=OFF
normal_status=0
wait "$normal_tests" || normal_status=$?
cat build/ctest.log
[ "$normal_status" -eq 0 ] || exit "$normal_status"

(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")
echo "All tests passed."
