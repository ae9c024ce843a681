#!/bin/sh
# The registration reader beside Go's encoding/gob on what Go writes: a
# map[string]string of 200,001 entries (about 11 MB, keys in Go's random map
# order). Times Go's decode in its own process and in-process, our status
# program `brevanelib` as a whole process with that file as its registration
# file (in a private mount namespace, nothing listening for the status
# query), and readTextMap alone. Then the cost of hostile shapes: 5 million
# tiny definitions, 3 million tiny entries, keys and type numbers that
# collide in an unkeyed hash (beside random ones), and one key repeated
# through 10 and 100 MiB. Figures only.
#
#   bench/registration_bench.sh [BUILD_DIR] [RUNS]     (default build/plain, 10)
# Go comes from Debian's golang-go; without it Go's figures are skipped and
# the file is written by our own benchmark writer in the same shape.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/plain}
runs=${2:-10}

# Inside the private mount namespace: place the file and time the program.
if [ "${REGISTRATION_BENCH_INSIDE:-}" = 1 ]; then
    mkdir -p "/Library/Application Support/Brevane"
    cp "$3" "/Library/Application Support/Brevane/daemon.reg"
    [ "$("$build/menubar/brevanelib/brevanelib" | head -n 1)" = "$4" ] ||
        { echo "brevanelib did not print the file's agentid" >&2; exit 1; }
    exec bench/best_time.py "$runs" "$build/menubar/brevanelib/brevanelib"
fi

cmake --build "$build" --target brevanelib text_map_file >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/daemon.reg"
agentid=6f1c2a9e-3b47-4d85-9e0a-7c51d2f8b364

if command -v go >/dev/null; then
    gobbench="$build/bench/gobbench"
    GOCACHE="$PWD/$build/bench/gocache" GOPATH="$PWD/$build/bench/gopath" GO111MODULE=off \
        go build -o "$gobbench" bench/gob/main.go
    "$gobbench" write "$file" 200001
    echo "registration file written by Go's encoding/gob: $(stat -c %s "$file") bytes"
    echo "Go, decode in-process:         $("$gobbench" time "$file" "$runs")"
    echo "Go, decode as a whole process: $(bench/best_time.py "$runs" "$gobbench" read "$file")"
else
    echo "go not found (apt-get install golang-go): Go's figures are skipped"
    "$build/bench/text_map_file" write registration "$file"
    echo "registration file in the same shape: $(stat -c %s "$file") bytes"
fi
printf '%s' "brevanelib as a whole process: "
REGISTRATION_BENCH_INSIDE=1 tests/e2e/run_in_sandbox.sh "$0" "$build" "$runs" "$file" "$agentid" ||
    echo "not timed"
echo "readTextMap alone, one read a process:"
for _ in 1 2 3; do
    "$build/bench/text_map_file" read "$file"
done

# Hostile shapes: many tiny definitions or entries; keys and type numbers
# chosen to collide in the standard library's unkeyed hash, each beside
# random ones of the same count; one key repeated through 10 and 100 MiB.
for shape in definitions entries colliding-keys random-keys colliding-definitions \
    random-definitions repeated-key-10MiB repeated-key-100MiB; do
    "$build/bench/text_map_file" write "$shape" "$work/$shape.reg"
    echo "$shape:"
    "$build/bench/text_map_file" read "$work/$shape.reg"
    rm "$work/$shape.reg"
done
