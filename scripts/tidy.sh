#!/bin/sh
# Checks every source file of ours with clang-tidy (the checks in .clang-tidy)
# in parallel, with the compile commands of the plain build, which must be
# built first (Qt's generated sources come from it). Any finding fails it.
set -eu
cd "$(dirname "$0")/.."
build=build/plain
if [ ! -f "$build/compile_commands.json" ]; then
    echo "build the plain preset first: cmake --preset plain && cmake --build --preset plain" >&2
    exit 1
fi
root=$(pwd)
# The status library is compiled with GCC's -fno-gnu-unique, which its packed
# archive needs (menubar/brevanelib/CMakeLists.txt says why); clang knows no
# such option and fails every file that has it, so clang-tidy reads a copy of
# the commands without it.
database=build/tidy
mkdir -p "$database"
sed 's/ -fno-gnu-unique//g' "$build/compile_commands.json" >"$database/compile_commands.json"
log="$database/tidy.log"
ours="^$root/(menubar|tests|bench|fuzz)/"
echo "clang-tidy on $(grep -cE "\"file\": \"$root/(menubar|tests|bench|fuzz)/" "$database/compile_commands.json") files"
if run-clang-tidy-14 -p "$database" -j "$(nproc)" -quiet -header-filter="$ours" "$ours" >"$log" 2>&1; then
    echo "clang-tidy: no findings"
else
    # The findings, without colours and the tool's command lines and counts.
    sed 's/\x1b\[[0-9;]*m//g' "$log" |
        grep -vE '^(clang-tidy-14 |[0-9]+ warnings? generated|Running clang-tidy)' >&2 || true
    echo "clang-tidy found the problems above (full output: $log)" >&2
    exit 1
fi
