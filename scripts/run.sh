#!/bin/sh
# The run command: installs what is missing, builds the program it runs (and
# nothing else), and starts Quillmoor on this desktop. With "brevanelib" it
# runs the status library's own program instead, which prints the client
# identifier and the daemon's status record.
set -eu
cd "$(dirname "$0")/.."
case "${1:-Quillmoor}" in
Quillmoor) target=Quillmoor program=./build/plain/bin/Quillmoor ;;
brevanelib) target=brevanelib program=./build/plain/menubar/brevanelib/brevanelib ;;
*)
    echo "usage: $0 [Quillmoor|brevanelib]" >&2
    exit 2
    ;;
esac
./scripts/setup.sh
cmake --preset plain >/dev/null
cmake --build --preset plain --target "$target" --parallel "$(nproc)"
./scripts/give_back_build.sh
exec "$program"
