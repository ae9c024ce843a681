#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 20), starting from its seed corpus. New inputs go to a
# scratch folder, never into the repository.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
dir=build/fuzz

cmake --preset fuzz
cmake --build --preset fuzz --parallel "$(nproc)"

for corpus in fuzz/corpus/*/; do
    name=$(basename "$corpus")
    scratch="$dir/new-inputs/$name"
    mkdir -p "$scratch"
    echo "fuzzing $name for ${seconds}s"
    "$dir/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        "$scratch" "$corpus"
done
