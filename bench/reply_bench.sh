#!/bin/sh
# Uploads a small archive to a local HTTPS server that answers with a large
# body (256 MiB by default), with bench/upload_bench_client, which logs the
# answer to standard output as the application does. Reports the wall time,
# the peak resident memory and the memory still held once the answer has been
# logged. Figures only; nothing here passes or fails.
#
#   bench/reply_bench.sh [BUILD_DIR]      (default build/plain)
#   REPLY_MB=1024 RUNS=3 bench/reply_bench.sh
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/plain}
reply_mb=${REPLY_MB:-256}
runs=${RUNS:-3}
client="$build/bench/upload_bench_client"
[ -x "$client" ] || { echo "build $client first (cmake --build $build --target upload_bench_client)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tests/support/make_test_certificates.sh "$work" "IP:127.0.0.1" >/dev/null 2>&1

# A 64-byte line of text with two- and three-byte characters, so that the
# pieces the body is written in cut through them.
line_hex=$(printf 'reply \303\251\342\202\254 %051d\n' 0 | od -An -v -tx1 | tr -d ' \n')
printf '{"rules": [{"status": 200, "body_hex": "%s", "body_repeat": %d}]}' \
    "$line_hex" "$((reply_mb * 1024 * 1024 / 64))" >"$work/rules.json"
/usr/bin/python3 tests/support/https_server.py --cert "$work/server.pem" --key "$work/server.key" \
    --rules "$work/rules.json" --port-file "$work/port" &
server_pid=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
base="https://127.0.0.1:$(cat "$work/port")"

archive="$work/vornquist-logfiles-bench.zip"
head -c 65536 /dev/urandom >"$archive"

: >"$work/results"
i=0
while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$client" "$base" "$work/ca.pem" "$archive" \
        >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
    after=$(sed -n 's/^resident after the answer: \([0-9]*\) KiB$/\1/p' "$work/stderr")
    echo "$(cat "$work/time") $after" >>"$work/results"
    i=$((i + 1))
done

echo "reply body: $reply_mb MiB, $runs runs"
awk -v size="$reply_mb" '
    { printf "run: %.2f s, peak %d MiB, held afterwards %d MiB\n", $1, $2 / 1024, $3 / 1024
      if (!n || $2 < best) best = $2; n++ }
    END { printf "best peak / reply body: %.2f\n", best / 1024 / size }' "$work/results"
