#!/bin/sh
# The status program run for real (inside run_in_sandbox.sh) when memory
# runs out: a registration file whose value message is 3 GiB (a sparse file)
# under a 1 GiB address-space limit. The program must end as the library's
# C functions do, with their out-of-memory message and status 2, not abort.
# Usage: status_program_memory_test.sh BREVANELIB SANITIZED
# With SANITIZED=ON the case is skipped: AddressSanitizer reserves terabytes
# of address space at start, so no limit can be set that lets it run, and its
# allocator ends the process on a failed allocation instead of throwing.
set -eu
program=$1
sanitized=$2
brevane="/Library/Application Support/Brevane"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$sanitized" = ON ]; then
    echo "SKIPPED: an address-space limit cannot be set under AddressSanitizer"
    exit 77
fi

fail() {
    echo "FAIL: $*"
    exit 1
}

# The worked example's definition of type 65, then a value message of type
# 65 whose byte count says 3 GiB: FC C0 00 00 00. The file holds that many
# bytes (zeros, not stored), so the reader takes the count as backed.
mkdir -p "$brevane"
printf '\016\377\201\004\001\002\377\202\000\001\014\001\014\000\000\374\300\000\000\000\377\202\000' \
    >"$brevane/daemon.reg"
truncate -s $((15 + 5 + 3 * 1024 * 1024 * 1024)) "$brevane/daemon.reg"

status=0
prlimit --as=$((1024 * 1024 * 1024)) "$program" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "status $status, standard error: $(cat "$work/err")"
printf 'runtime: out of memory\n' >"$work/expected"
cmp -s "$work/err" "$work/expected" || fail "standard error: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "standard output: $(cat "$work/out")"
echo "ok: out of memory ends the program with its message and status 2"
