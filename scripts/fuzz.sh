#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each for the given number of seconds (60 by default). Inputs that add
# coverage are kept in build-fuzz/corpus/ between runs; the seeds come from
# fuzz/seeds/ and tests/meter/fixtures/. An input that breaks a check is
# written to build-fuzz/crashes/ and the script stops with an error.
# Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh

packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

dir=$PWD/build-fuzz
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVR_FUZZ=ON -DVR_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target ReplyStreamFuzz ConfigFileFuzz AnswerLineFuzz PushedTextFuzz

# The settings file target saves on every input; a memory-backed folder keeps
# its flushes cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

run() { # target, corpus name, seed folders...
    local target=$1 name=$2
    shift 2
    mkdir -p "$dir/corpus/$name" "$dir/crashes"
    echo "== $target: $seconds s"
    "$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$dir/crashes/$name-" "$dir/corpus/$name" "$@"
}

run ReplyStreamFuzz reply fuzz/seeds/reply
run AnswerLineFuzz answers fuzz/seeds/answers
run PushedTextFuzz pushed fuzz/seeds/pushed
run ConfigFileFuzz config fuzz/seeds/config tests/meter/fixtures
echo "No check broke."
