#!/bin/sh
# The run command: installs what is missing, builds, and starts Quillmoor on
# this desktop. With "brevanelib" it runs the status library's own program
# instead, which prints the client identifier and the daemon's status record.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain --parallel "$(nproc)"
case "${1:-Quillmoor}" in
Quillmoor) exec ./build/plain/bin/Quillmoor ;;
brevanelib) exec ./build/plain/menubar/brevanelib/brevanelib ;;
*)
    echo "usage: $0 [Quillmoor|brevanelib]" >&2
    exit 2
    ;;
esac
