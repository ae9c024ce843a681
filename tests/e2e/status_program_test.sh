#!/bin/sh
# The status program run for real with the fixed install folders (inside
# run_in_sandbox.sh): it prints the registration file's identifier and the
# daemon's status record, asked over DNS at the default 127.0.0.1:53.
# Usage: status_program_test.sh BREVANELIB FAKE_DNS_DAEMON
set -eu
program=$1
daemon=$2
agent="/Library/Application Support/Vornquist Agent"
brevane="/Library/Application Support/Brevane"
work=$(mktemp -d)
daemon_pid=""
trap '[ -z "$daemon_pid" ] || kill "$daemon_pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

expect_output() {
    "$program" >"$work/out" 2>"$work/err" || fail "status program exited with $?"
    [ ! -s "$work/err" ] || fail "unexpected standard error: $(cat "$work/err")"
    printf '%s\n%s\n' "$1" "$2" >"$work/expected"
    if ! cmp -s "$work/out" "$work/expected"; then
        echo "expected:"
        cat "$work/expected"
        echo "got:"
        cat "$work/out"
        fail "$3"
    fi
    echo "ok: $3"
}

# For a query that fails: the identifier must be $1 and the record must match
# the pattern $2.
expect_failure() {
    "$program" >"$work/out" || fail "status program exited with $?"
    [ "$(head -n 1 "$work/out")" = "$1" ] || fail "$3: identifier $(head -n 1 "$work/out")"
    tail -n 1 "$work/out" | grep -q "$2" || fail "$3: record $(tail -n 1 "$work/out")"
    echo "ok: $3"
}

mkdir -p "$agent" "$brevane"

# 1. No files, nothing listening: an empty identifier and a failure record.
expect_failure "" '^{"error":"[^"]*127\.0\.0\.1:53[^"]*","version":"","hostname":"","api_sync":"","isRunning":false' \
    "no files and no daemon"

# 2. Registration file (the worked example: agentid = abc) in the second folder,
#    info file values in the first, daemon answering on 127.0.0.1:53.
printf '\016\377\201\004\001\002\377\202\000\001\014\001\014\000\000\020\377\202\000\001\007agentid\003abc' \
    >"$brevane/daemon.reg"
printf 'Version=1.0-info\nHostname=info-host\nLastUpdate=2024-01-01T00:00:00+0000\n' \
    >"$agent/daemon.info"
"$daemon" --address 127.0.0.1 --port 53 "Version=4.2.0" "Hostname=e2e \"host\"" \
    "LastApiSync=2024-07-01T23:30:00-0700" "IsRunning=true" "IsEncrypted=false" \
    "AllowRemoteDiagnostics=false" "AllowSharingDiagnostics=true" >"$work/port" \
    2>"$work/daemon.err" &
daemon_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "fake daemon did not start: $(cat "$work/daemon.err")"

expect_output "abc" \
    '{"error":"","version":"4.2.0","hostname":"e2e \\\"host\\\"","api_sync":"2024-07-01T23:30:00-0700","isRunning":true,"isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":true}' \
    "daemon answering at the default address"

# 3. The daemon's address from the second info file, where nothing listens:
#    the failure record carries the first file's values.
printf 'Address=127.0.0.1:5399\n' >"$brevane/daemon.info"
expect_failure "abc" '^{"error":"[^"]*127\.0\.0\.1:5399[^"]*","version":"1.0-info","hostname":"info-host","api_sync":"2024-01-01T00:00:00+0000","isRunning":false,"isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false}$' \
    "address from the second info file"

# 4. What stands at a fixed path may be no regular file, and is never read:
#    a named pipe without a writer as the last registration file decides,
#    like a folder, that there is no identifier; a link to an endless device
#    as an info file gives no values. The program still returns.
mv "$brevane/daemon.reg" "$agent/daemon.reg"
mkfifo "$brevane/daemon.reg"
rm "$agent/daemon.info"
ln -s /dev/urandom "$agent/daemon.info"
expect_failure "" '^{"error":"[^"]*127\.0\.0\.1:5399[^"]*","version":"","hostname":"","api_sync":"",' \
    "named pipe and endless device not read"

# 5. Every query the daemon got asked the status question alone.
[ ! -s "$work/daemon.err" ] || fail "$(cat "$work/daemon.err")"
echo "ok: only the status question asked"
