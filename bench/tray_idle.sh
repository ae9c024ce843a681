#!/bin/sh
# Idle cost of the tray application beside a minimal tray program built in
# the same run: both sit in IceWM's tray on a private Xvfb display for the
# same time, and each reports the CPU time it used, how often its threads
# woke up (context switches), its resident memory and the shared libraries it
# has mapped (libcurl should not be among them: the HTTP client loads it only
# for the first request). The application polls the daemon every 10 s; with
# nothing answering at 127.0.0.1:53 each poll is one refused datagram. Then
# the minimal tray program once more, after it has uploaded an archive to a
# local HTTPS server through the application's HTTP client: what an upload
# leaves running once it has ended. Figures only; nothing here passes or fails.
#
#   bench/tray_idle.sh [BUILD_DIR] [SECONDS]     (default build/plain, 60)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/plain}
seconds=${2:-60}
app="$build/bin/Quillmoor"
minimal="$build/bench/minimal_tray"
after_upload="$build/bench/tray_after_upload"
icon="$build/share/quillmoor/iconOn.svg"
for program in "$app" "$minimal" "$after_upload"; do
    [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
. bench/upload_service.sh

unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids="$pids $!"
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
icewm >/dev/null 2>&1 &
pids="$pids $!"
sleep 2

# Prints: cpu-ticks context-switches rss-kB peak-rss-kB. The switches are
# those of all its threads: a process's own status counts only its first.
sample() {
    pid=$1
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    switches=$(cat "/proc/$pid"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }')
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    echo "$ticks $switches $rss $hwm"
}

measure() {
    name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    pid=$!
    pids="$pids $pid"
    sleep 5 # start-up, the first poll and the upload are not idle time
    set -- $(sample "$pid")
    ticks0=$1 switches0=$2
    sleep "$seconds"
    set -- $(sample "$pid")
    libraries=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$pid/maps" | sort -u | wc -l)
    curl=no
    grep -q '/libcurl[^/]*\.so' "/proc/$pid/maps" && curl=yes
    kill "$pid"
    hz=$(getconf CLK_TCK)
    awk -v n="$name" -v t="$(($1 - ticks0))" -v hz="$hz" -v w="$(($2 - switches0))" \
        -v s="$seconds" -v rss="$3" -v hwm="$4" -v l="$libraries" -v c="$curl" 'BEGIN {
        printf "%-12s cpu %6.2f s   wake-ups %5d (%5.1f/s)   rss %6.1f MiB   peak %6.1f MiB" \
               "   libraries %3d (libcurl: %s)\n",
               n, t / hz, w, w / s, rss / 1024, hwm / 1024, l, c }'
    echo "$3" >"$work/$name.rss"
}

echo "idle for ${seconds}s on $DISPLAY:"
measure minimal "$minimal" "$icon"
measure Quillmoor "$app"
awk -v a="$(cat "$work/Quillmoor.rss")" -v m="$(cat "$work/minimal.rss")" \
    'BEGIN { printf "memory: Quillmoor / minimal = %.2f (target at most 1.20)\n", a / m }'

printf '{"rules": [{"status": 200, "body_hex": "6f6b"}]}' >"$work/rules.json"
start_upload_service
head -c 65536 /dev/urandom >"$work/vornquist-logfiles-bench.zip"
measure after-upload "$after_upload" "$icon" "$base" "$work/ca.pem" \
    "$work/vornquist-logfiles-bench.zip"
grep -q '^statusCode = 200$' "$work/after-upload.log" ||
    echo "the upload did not complete: $(cat "$work/after-upload.log")"
