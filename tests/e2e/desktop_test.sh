#!/bin/sh
# The installed application on a real X desktop (Xvfb with IceWM's tray),
# inside run_in_sandbox.sh with SANDBOX_PRIVATE_TMP=1. The daemon answers on
# 127.0.0.1:53 and allows sharing; the reporting service's host resolves to a
# local HTTPS server whose test authority the sandbox's trust store holds.
#
# 0. Without a display to reach, the application says so and exits with 1.
# 1. The tray icon is embedded in the tray and its menu opens on a click.
# 2. "Diagnostic Tool…" from the menu opens the window; a reason is chosen,
#    sharing ticked and the run started: the installed script runs, the
#    archive appears in the user's Downloads folder, the folder is opened,
#    and the archive arrives at the reporting service.
# 3. The status menu, clicked at delays from 0 to 0.15 s after the window was
#    minimised, opens and is still open half a second later.
# 4. Choosing "Diagnostic Tool…" again while the window is minimised brings
#    it back, viewable and active.
# Screenshots go to the artifacts folder.
#
# Usage: desktop_test.sh BUILD_DIR FAKE_DNS_DAEMON HTTPS_SERVER ARTIFACTS_DIR
#                        REPORTING_HOST REPORTING_PORT
set -eu
build=$1
daemon=$2
https_server=$3
artifacts=$4
reporting_host=$5
reporting_port=$6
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
    if [ -n "${xvfb_pid:-}" ] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "--- the X server has exited"
    fi
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- windows"
        xwininfo -root -tree 2>&1 | grep -iE 'quillmoor|tray|diagnostic' || true
        import -window root "$artifacts/failure.png" 2>/dev/null || true
    fi
    for log in xvfb icewm app; do
        if [ -s "$work/$log.log" ]; then
            echo "--- $log output"
            cat "$work/$log.log"
        fi
    done
    exit 1
}

# Polls COMMAND (shell functions allowed) until it succeeds, for at most
# SECONDS (default 20). A loaded machine starts the X server and the window
# manager slowly, so their waits are longer.
wait_for() {
    deadline=$(($(date +%s) + ${2:-20}))
    while [ "$(date +%s)" -lt "$deadline" ]; do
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

# --- 0. No display to reach: no X server listens in this namespace yet. The
#        application says so and exits with status 1, where Qt would abort.
for display in "" :7; do
    status=0
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE DISPLAY="$display" \
        "$app" >"$work/no-display.log" 2>&1 </dev/null || status=$?
    [ "$status" = 1 ] || fail "DISPLAY='$display': status $status: $(cat "$work/no-display.log")"
    head -n 1 "$work/no-display.log" |
        grep -q '^Quillmoor needs a graphical desktop with a system tray, but .*\.$' ||
        fail "DISPLAY='$display': $(cat "$work/no-display.log")"
    [ "$(wc -l <"$work/no-display.log")" = 3 ] || fail "DISPLAY='$display': $(cat "$work/no-display.log")"
    echo "ok: DISPLAY='$display': $(head -n 1 "$work/no-display.log")"
done

# --- The daemon's side: info and registration files, diagnostic script, DNS.
agent="/Library/Application Support/Vornquist Agent"
mkdir -p "$agent"
printf 'Version=0.9-info\n' >"$agent/daemon.info"
# A registration stream whose map holds agentid = abc.
printf '\016\377\201\004\001\002\377\202\000\001\014\001\014\000\000\020\377\202\000\001\007agentid\003abc' \
    >"$agent/daemon.reg"
cat >"$agent/Vornquist_debugger.sh" <<'SCRIPT'
mkdir -p /tmp/VornquistLogs
echo "resolver: ok" >/tmp/VornquistLogs/agent.log
SCRIPT
"$daemon" --address 127.0.0.1 --port 53 "Version=4.2.0" "Hostname=desk-42" \
    "LastApiSync=2024-07-01T23:30:00+0000" "IsRunning=true" "AllowSharingDiagnostics=true" \
    >"$work/port" 2>"$work/daemon.err" &
pids="$pids $!"
wait_for "test -s '$work/port'" || fail "fake daemon did not start: $(cat "$work/daemon.err")"

# --- The reporting service: a test authority in the trust store, its host on
#     loopback, and an HTTPS server that records what arrives.
"$(dirname "$0")/../support/make_test_certificates.sh" "$work" "DNS:$reporting_host" \
    >"$work/openssl.log" 2>&1 || fail "cannot make the test certificates"
cd "$work"
mkdir trust
cp ca.pem trust/quillmoor-test-authority.pem
cp ca.pem trust/ca-certificates.crt
openssl rehash trust
mount --bind "$work/trust" /etc/ssl/certs
cp /etc/hosts hosts
printf '127.0.0.1 %s\n' "$reporting_host" >>hosts
mount --bind "$work/hosts" /etc/hosts
printf '{"rules": [{"method": "POST", "path": "/v1/rc_diagnostic_reports/upload", "status": 200, "body_hex": "%s"}]}\n' \
    "$(printf '{"received":true}' | od -An -tx1 | tr -d ' \n')" >rules.json
mkdir received
/usr/bin/python3 "$https_server" --cert server.pem --key server.key --rules rules.json \
    --record-dir received --port-file service.port --port "$reporting_port" \
    >service.log 2>&1 &
pids="$pids $!"
wait_for "test -s '$work/service.port'" || fail "reporting service did not start"
cd - >/dev/null

# --- The user's session: a home with a Downloads folder, and a file manager
#     that only notes which folder it was asked to open.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/Downloads" "$XDG_CONFIG_HOME" "$work/bin"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '#!/bin/sh\necho "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

export DISPLAY=:7
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM
# -noreset: by default the server resets when its last client leaves and
# closes whatever connection comes in meanwhile; the probe below is such a
# client, and the window manager connects right after it.
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pids="$pids $xvfb_pid"
wait_for "xdpyinfo" 60 || fail "Xvfb did not start"
icewm >"$work/icewm.log" 2>&1 &
pids="$pids $!"
wait_for "xwininfo -root -tree | grep -q '\"SystemTray\"'" 60 || fail "no system tray"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids="$app_pid $pids"

# --- 1. Tray icon and status menu.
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

wait_for '[ -n "$(icon_line)" ]' 60 || fail "the status icon was not embedded in the tray"
echo "ok: icon embedded in the tray"
import -window root "$artifacts/tray-icon.png"

# The middle of the tray icon, found once: reading the window tree takes
# longer than the moments that step 3 clicks at.
set -- $(icon_line | sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/')
icon_x=$(($3 + $1 / 2))
icon_y=$(($4 + $2 / 2))

click_icon() {
    xdotool mousemove "$icon_x" "$icon_y" click 1
}

# Clicks the tray icon and waits for the status menu.
open_status_menu() {
    click_icon
    wait_for menu_open || fail "the status menu did not open"
    sleep 0.5
}

open_status_menu
import -window root "$artifacts/tray-menu.png"
echo "ok: status menu opened (screenshot: $artifacts/tray-menu.png)"

# --- 2. The diagnostic tool, chosen with the keyboard: from no item, Up
#        reaches the last one, "Quit", and once more "Diagnostic Tool…".
xdotool key Up Up Return
wait_for 'xdotool search --onlyvisible --name "^Diagnostic Tool$"' ||
    fail "the diagnostic tool window did not open"
window=$(xdotool search --onlyvisible --name "^Diagnostic Tool$" | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
import -window root "$artifacts/diagnostic-window.png"
echo "ok: diagnostic tool window opened"

# The reason list has the focus: the first listed reason, then Tab to the
# sharing box (shown, since the daemon allows sharing), tick it, then Tab to
# the run button and press it.
xdotool key Down
sleep 0.2
xdotool key Tab space Tab space
sleep 0.2
import -window root "$artifacts/diagnostic-running.png"

wait_for 'ls "$HOME"/Downloads/vornquist-logfiles-*.zip' || fail "no archive in Downloads"
archive=$(ls "$HOME"/Downloads/vornquist-logfiles-*.zip)
unzip -l "$archive" >"$work/listing" || fail "the archive does not open"
grep -q 'VornquistLogs/agent.log' "$work/listing" || fail "the script's log is not in the archive"
unzip -p "$archive" 'VornquistLogs/diagnostics_info.json' >"$work/info.json" ||
    fail "no diagnostic info file in the archive"
grep -q '"reason":"Roaming client shows a status of \\"Offline\\""' "$work/info.json" ||
    fail "wrong reason in $(cat "$work/info.json")"
grep -q '"client_id":"abc"' "$work/info.json" || fail "wrong client_id in $(cat "$work/info.json")"
grep -q '"hostname":"desk-42"' "$work/info.json" || fail "wrong hostname in $(cat "$work/info.json")"
[ ! -e /tmp/VornquistLogs ] || fail "the scratch folder was not removed"
echo "ok: archive $(basename "$archive") in Downloads"

wait_for "grep -q 'Downloads' '$work/opened'" || fail "the Downloads folder was not opened"
grep -q "file://$HOME/Downloads" "$work/opened" || fail "opened: $(cat "$work/opened")"
echo "ok: Downloads folder opened"

wait_for "test -s '$work/received/0001.json'" || fail "no upload reached the reporting service"
/usr/bin/python3 - "$work/received/0001" "$archive" <<'CHECK' || fail "the upload is not as expected"
import json, sys
stem, archive = sys.argv[1], sys.argv[2]
meta = json.load(open(stem + ".json"))
body = open(stem + ".body", "rb").read()
headers = {k.lower(): v for k, v in meta["headers"]}
assert meta["method"] == "POST", meta["method"]
assert meta["target"] == "/v1/rc_diagnostic_reports/upload", meta["target"]
boundary = headers["content-type"].split("multipart/form-data; boundary=", 1)[1]
name = archive.rsplit("/", 1)[1]
expected = (b"--" + boundary.encode() + b"\r\n"
            + b'Content-Disposition: form-data; name="file"; filename="' + name.encode() + b'"\r\n'
            + b"Content-Type: application/octet-stream\r\n\r\n"
            + open(archive, "rb").read() + b"\r\n"
            + b"--" + boundary.encode() + b"\r\n"
            + b'Content-Disposition: form-data; name="user_agent_id"\r\n\r\n'
            + b"abc\r\n"
            + b"--" + boundary.encode() + b"--\r\n")
assert body == expected, "body differs"
CHECK
wait_for "grep -q '^statusCode = 200$' '$work/app.log'" || fail "the upload's answer was not logged"
grep -q '^{"received":true}$' "$work/app.log" || fail "the service's body was not logged"
echo "ok: archive uploaded to the reporting service"

# --- 3. The status menu clicked right after the window was minimised. About
#        100 ms after the last window of the application lost the focus, X11
#        tells it that none of its windows is active; that news must not
#        close a menu that opened meanwhile. The clicks come at delays around
#        that moment, as soon as the window has gone.
map_state() {
    xwininfo -id "$window" | sed -n 's/.*Map State: //p'
}
for delay in 0 0.03 0.06 0.08 0.09 0.095 0.1 0.105 0.11 0.15; do
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    wait_for '[ "$(xdotool getactivewindow)" = "$window" ]' ||
        fail "delay $delay: the diagnostic tool window did not become active"
    # In use for a moment, as a user's window would be, before it goes.
    sleep 0.3
    timeout 10 xdotool windowminimize --sync "$window" || true
    sleep "$delay"
    click_icon
    [ "$(map_state)" = IsUnMapped ] || fail "delay $delay: the window did not minimise"
    wait_for menu_open || fail "delay $delay: the status menu did not open"
    sleep 0.5
    menu_open || fail "delay $delay: the status menu closed by itself"
    xdotool key Escape
    wait_for '! menu_open' || fail "delay $delay: Escape did not close the status menu"
done
echo "ok: the status menu stays open when clicked 0 to 0.15 s after a minimise"

# --- 4. The minimised window comes back in front when chosen again.
import -window root "$artifacts/diagnostic-minimised.png"
open_status_menu
xdotool key Up Up Return
wait_for '[ "$(map_state)" = IsViewable ]' || fail "the minimised window was not brought back"
wait_for '[ "$(xdotool getactivewindow)" = "$window" ]' ||
    fail "the diagnostic tool window is not the active window"
sleep 0.5
import -window root "$artifacts/diagnostic-restored.png"
echo "ok: the minimised window came back in front and active"

kill -0 "$app_pid" || fail "the application ended"
if grep -q '^error = ' "$work/app.log"; then
    fail "a poll did not decode"
fi
echo "ok: application running without decoding errors"
[ ! -s "$work/daemon.err" ] || fail "$(cat "$work/daemon.err")"
echo "ok: every poll asked the daemon the status question alone"
