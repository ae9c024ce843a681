#!/bin/sh
# Packs a folder of about 200 MB of log-like files with the diagnostic run's
# packing code and with Info-ZIP's `zip -r -q` (default level) in the same
# run, and prints the best wall time of each over REPEATS runs and the archive
# sizes. Usage: bench/zip_bench.sh [BUILD_DIR] [SIZE_MB] [REPEATS] [LEVEL...]
# Extra LEVELs time our packing at those deflate levels too.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/plain}
size_mb=${2:-200}
repeats=${3:-3}
shift $(( $# < 3 ? $# : 3 ))

cmake --build "$build" --target zip_bench_pack >/dev/null
pack="$build/bench/zip_bench_pack"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make_log_folder.py "$work/VornquistLogs" "$size_mb"
# Both read from the page cache, not the disk.
cat "$work"/VornquistLogs/*.log "$work"/VornquistLogs/system/*.log >/dev/null
input=$(du -sb "$work/VornquistLogs" | cut -f1)

now() { date +%s.%N; }
best() { # command..., archive path last; prints "seconds bytes"
    archive=$1
    shift
    fastest=""
    i=0
    while [ "$i" -lt "$repeats" ]; do
        rm -f "$archive"
        start=$(now)
        "$@"
        end=$(now)
        fastest=$(awk -v s="$start" -v e="$end" -v f="$fastest" \
            'BEGIN { t = e - s; print (f == "" || t < f) ? t : f }')
        i=$((i + 1))
    done
    echo "$fastest $(stat -c %s "$archive")"
}
report() { # label, "seconds bytes"
    set -- "$1" $2
    awk -v l="$1" -v t="$2" -v b="$3" -v i="$input" \
        'BEGIN { printf "%-28s %8.2f s %12d bytes  %5.1f%% of input\n", l, t, b, 100 * b / i }'
}

echo "input: $input bytes in $(find "$work/VornquistLogs" -type f | wc -l) files"
report "libzip (createZip, default)" "$(best "$work/ours.zip" "$pack" "$work/VornquistLogs" "$work/ours.zip")"
for level in "$@"; do
    report "libzip level $level" "$(best "$work/ours.zip" "$pack" "$work/VornquistLogs" "$work/ours.zip" "$level")"
done
report "Info-ZIP zip -r -q" "$(best "$work/infozip.zip" sh -c 'cd "$1" && zip -r -q "$2" VornquistLogs' sh "$work" "$work/infozip.zip")"
