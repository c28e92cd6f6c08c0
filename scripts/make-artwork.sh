#!/usr/bin/env bash
# Builds the artwork generator and draws every picture of resources/ again.
# The output is deterministic: unchanged drawing code gives unchanged files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build-artwork
cmake -S . -B "$dir" -DVR_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target vorrim-rozi-artgen
QT_QPA_PLATFORM=offscreen "$dir/tools/artgen/vorrim-rozi-artgen" resources
echo "Pictures written to resources/."
