#!/bin/sh
# The test command: installs what is missing, then builds and runs the whole
# suite twice (plain, then with AddressSanitizer and UndefinedBehaviorSanitizer),
# and gives each fuzz target a short bounded run.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
build_and_test() {
    dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" --parallel "$jobs"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 300
}

build_and_test build/plain
build_and_test build/sanitize -DQUILLMOOR_SANITIZE=ON

./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
