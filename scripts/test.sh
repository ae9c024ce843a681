#!/bin/sh
# The test command: installs what is missing, then builds and runs the whole
# suite twice (plain, then with AddressSanitizer and UndefinedBehaviorSanitizer),
# and gives each fuzz target a short bounded run. The two builds use different
# generators, Ninja and Unix Makefiles, both in parallel, so that a dependency
# missing between targets shows in one of them.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
trap ./scripts/give_back_build.sh EXIT

jobs=$(nproc)
build_and_test() {
    dir=$1
    generator=$2
    shift 2
    # CMake keeps a build folder's first generator: one made with the other
    # generator is configured afresh.
    if [ -f "$dir/CMakeCache.txt" ] &&
        ! grep -qxF "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    cmake -S . -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" --parallel "$jobs"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 300
}

build_and_test build/plain Ninja
build_and_test build/sanitize "Unix Makefiles" -DQUILLMOOR_SANITIZE=ON

./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
