#!/bin/sh
# The daemon's address names a host whose lookup never ends (inside
# run_in_sandbox.sh): the resolver is a UDP socket on 127.0.0.1:53 that reads
# and answers nothing. Every status call must still give up after its own
# 2 seconds, and all the calls together may leave at most one lookup thread
# behind, however many they are.
# Usage: lookup_threads_test.sh REPEATED_STATUS_CALLS
set -eu
probe=$1
calls=5
agent="/Library/Application Support/Vornquist Agent"
work=$(mktemp -d)
resolver_pid=""
trap '[ -z "$resolver_pid" ] || kill "$resolver_pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Ends by itself after 10 minutes should the trap above not run.
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("ready", flush=True)
time.sleep(600)' >"$work/ready" &
resolver_pid=$!
for _ in $(seq 50); do [ -s "$work/ready" ] && break; sleep 0.1; done
[ -s "$work/ready" ] || fail "silent resolver did not start"

# The longest waits the system resolver allows, so no lookup ends in this test.
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:5\n' >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf

mkdir -p "$agent"
printf 'Address=daemon.lan:5353\n' >"$agent/daemon.info"
"$probe" "$calls" >"$work/out" || fail "probe exited with $?"
cat "$work/out"

timed_out=$(grep -c -F 'failed: looking up \"daemon.lan\" took longer than 2 seconds' "$work/out" || true)
[ "$timed_out" -eq "$calls" ] || fail "$timed_out of $calls calls gave up on the lookup"
before=$(sed -n 's/^threads before: //p' "$work/out")
most=$(sed -n 's/^threads after call [0-9]*: \([0-9]*\) .*/\1/p' "$work/out" | sort -n | tail -n 1)
[ "$most" -le $((before + 1)) ] ||
    fail "$calls calls left $((most - before)) threads behind, not at most one"
echo "ok: $calls calls, at most one lookup thread"
