#!/bin/sh
# The test command: installs what is missing, then builds and runs the whole
# suite twice (the presets plain, then sanitize: AddressSanitizer and
# UndefinedBehaviorSanitizer), the tests of the status and network libraries
# under ThreadSanitizer (the preset thread), checks the sources with
# clang-tidy, and gives each fuzz target a short bounded run. The two whole
# builds use different generators, Ninja and Unix Makefiles, both in
# parallel, so that a dependency missing between targets shows in one of
# them.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
trap ./scripts/give_back_build.sh EXIT

jobs=$(nproc)
# build_and_test PRESET GENERATOR, where GENERATOR is the one the preset names.
build_and_test() {
    preset=$1
    generator=$2
    dir=build/$preset
    # CMake keeps a build folder's first generator: one made with the other
    # generator is configured afresh.
    if [ -f "$dir/CMakeCache.txt" ] &&
        ! grep -qxF "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    cmake --preset "$preset"
    cmake --build --preset "$preset" --parallel "$jobs"
    ctest --preset "$preset" --parallel "$jobs"
}

build_and_test plain Ninja
build_and_test sanitize "Unix Makefiles"
build_and_test thread Ninja

./scripts/tidy.sh
./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
