#!/usr/bin/env bash
# Builds the micro-benchmarks in build-bench (Release) and runs them: the reply
# path without a port (ns per reply) and through a pseudo-terminal (us per
# reply), and the needle's repaint in the real window (offscreen, or on the X
# display when QT_QPA_PLATFORM=xcb is set). Arguments go to both programs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVR_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target ReplyPathBench NeedleRepaintBench
./build-bench/tests/bench/ReplyPathBench "$@"
./build-bench/tests/bench/NeedleRepaintBench "$@"
