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
. bench/upload_service.sh

# A 64-byte line of text with two- and three-byte characters, so that the
# pieces the body is written in cut through them.
line_hex=$(printf 'reply \303\251\342\202\254 %051d\n' 0 | od -An -v -tx1 | tr -d ' \n')
printf '{"rules": [{"status": 200, "body_hex": "%s", "body_repeat": %d}]}' \
    "$line_hex" "$((reply_mb * 1024 * 1024 / 64))" >"$work/rules.json"
start_upload_service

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
