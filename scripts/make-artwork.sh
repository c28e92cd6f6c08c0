#!/usr/bin/env bash
# Builds the artwork generator and draws every picture of resources/ again.
# Every picture of the window and the dialog comes as name.png and, drawn at
# twice the pixels, name@2x.png. The output is deterministic: unchanged drawing
# code gives unchanged files. VR_ARTWORK_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=${VR_ARTWORK_BUILD:-build-artwork}
cmake -S . -B "$dir" -DVR_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target vorrim-rozi-artgen
QT_QPA_PLATFORM=offscreen "$dir/tools/artgen/vorrim-rozi-artgen" resources
echo "Pictures written to resources/."
