#!/bin/sh
# Uploads one archive (100 MB by default) to a local HTTPS server, alternately
# with our client (bench/upload_bench_client) and with curl -F, and reports
# the wall time and the peak resident memory of each run, then the ratios of
# the medians. Figures only; nothing here passes or fails.
#
#   bench/upload_bench.sh [BUILD_DIR]      (default build/plain)
#   SIZE_MB=100 RUNS=5 bench/upload_bench.sh
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/plain}
size_mb=${SIZE_MB:-100}
runs=${RUNS:-5}
. bench/upload_service.sh

printf '{"rules": [{"status": 200, "body_hex": "6f6b"}]}' >"$work/rules.json"
start_upload_service

archive="$work/vornquist-logfiles-bench.zip"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$archive"

measure() { # label, command...: appends "label seconds kilobytes"
    label=$1
    shift
    /usr/bin/time -f "$label %e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; exit 1; }
    cat "$work/time" >>"$work/results"
}

: >"$work/results"
i=0
while [ "$i" -lt "$runs" ]; do
    measure ours "$client" "$base" "$work/ca.pem" "$archive"
    measure curl curl -sS --noproxy '*' --cacert "$work/ca.pem" -o /dev/null \
        -F "file=@$archive;type=application/octet-stream" -F "user_agent_id=bench-client" \
        "$base/v1/rc_diagnostic_reports/upload"
    i=$((i + 1))
done

echo "archive: $size_mb MiB, $runs runs each"
awk -v size="$size_mb" '
    { t[$1] = t[$1] " " $2; m[$1] = m[$1] " " sprintf("%.0f", $3 / 1024) }
    function median(list,   n, a, i, j, x) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > x + 0; j--) a[j + 1] = a[j]; a[j + 1] = x }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        for (k in t) printf "%-4s seconds:%s   peak MiB:%s\n", k, t[k], m[k]
        for (k in t) printf "%-4s median %.2f s, median peak %d MiB\n", k, median(t[k]), median(m[k])
        printf "time ours/curl: %.2f (target at most 1.3)\n", median(t["ours"]) / median(t["curl"])
        printf "peak ours/archive: %.2f (target at most 2.5)\n", median(m["ours"]) / size
    }' "$work/results"
