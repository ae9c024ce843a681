#!/bin/sh
# The installed tray application on a real X desktop (Xvfb with IceWM's
# tray), inside run_in_sandbox.sh with SANDBOX_PRIVATE_TMP=1: the daemon
# answers on 127.0.0.1:53; the icon must be embedded in the tray and its menu
# must open on a click. Screenshots go to the artifacts folder.
# Usage: tray_desktop_test.sh BUILD_DIR FAKE_DNS_DAEMON ARTIFACTS_DIR
set -eu
build=$1
daemon=$2
artifacts=$3
work=$(mktemp -d)
mkdir -p "$artifacts"
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- windows"
        xwininfo -root -tree 2>&1 | grep -iE 'quillmoor|tray' || true
        import -window root "$artifacts/failure.png" 2>/dev/null || true
    fi
    if [ -f "$work/app.log" ]; then
        echo "--- application output"
        cat "$work/app.log"
    fi
    exit 1
}

# Polls COMMAND (shell functions allowed) until it succeeds, for at most 20 s.
wait_for() {
    for _ in $(seq 100); do
        if eval "$1" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "install failed"
app="$work/prefix/bin/Quillmoor"
[ -x "$app" ] || fail "installed application missing"

mkdir -p "/Library/Application Support/Vornquist Agent"
printf 'Version=0.9-info\n' >"/Library/Application Support/Vornquist Agent/daemon.info"
"$daemon" --address 127.0.0.1 --port 53 "Version=4.2.0" "Hostname=desk-42" \
    "LastApiSync=2024-07-01T23:30:00+0000" "IsRunning=true" "AllowSharingDiagnostics=true" \
    >"$work/port" &
pids="$pids $!"
wait_for "test -s '$work/port'" || fail "fake daemon did not start"

export DISPLAY=:7
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
wait_for "xdpyinfo" || fail "Xvfb did not start"
icewm >"$work/icewm.log" 2>&1 &
pids="$pids $!"
wait_for "xwininfo -root -tree | grep -q '\"SystemTray\"'" || fail "no system tray"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids="$app_pid $pids"

# The icon's window is embedded in the tray: a child of IceWM's embedder.
icon_line() {
    xwininfo -root -tree | grep -A2 '"YXTrayEmbedder"' | grep '"Quillmoor"' | head -n 1
}
# The status menu is a top-level window of the application, larger than the icon.
menu_open() {
    xwininfo -root -tree | grep '"Quillmoor": ("Quillmoor" "Quillmoor")' |
        awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, size, /[x+]/)
               if (size[1] > 60 && size[2] > 60) found = 1 } } END { exit !found }'
}

wait_for '[ -n "$(icon_line)" ]' || fail "the status icon was not embedded in the tray"
echo "ok: icon embedded in the tray"
import -window root "$artifacts/tray-icon.png"

# Click the icon's centre.
set -- $(icon_line | sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/')
xdotool mousemove $(($3 + $1 / 2)) $(($4 + $2 / 2)) click 1
wait_for menu_open || fail "the status menu did not open"
sleep 0.5
import -window root "$artifacts/tray-menu.png"
echo "ok: status menu opened (screenshot: $artifacts/tray-menu.png)"

kill -0 "$app_pid" || fail "the application ended"
if grep -q '^error = ' "$work/app.log"; then
    fail "a poll did not decode"
fi
echo "ok: application running without decoding errors"
