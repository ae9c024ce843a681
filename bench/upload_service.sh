# Sourced by the upload benchmarks, from the repository's top folder, with
# $build set: checks that $build/bench/upload_bench_client ($client) is built,
# makes a private folder ($work, removed on exit) with a test authority
# ($work/ca.pem) and a certificate for 127.0.0.1, and defines
# start_upload_service, which starts tests/support/https_server.py answering
# by the rules in $work/rules.json and sets $base to its address. Processes
# whose ids the sourcing script adds to $pids are ended on exit too.
client="$build/bench/upload_bench_client"
[ -x "$client" ] || { echo "build $client first (cmake --build $build --target upload_bench_client)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
pids=""
cleanup() {
    for pid in $pids $server_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tests/support/make_test_certificates.sh "$work" "IP:127.0.0.1" >/dev/null 2>&1

start_upload_service() {
    /usr/bin/python3 tests/support/https_server.py --cert "$work/server.pem" \
        --key "$work/server.key" --rules "$work/rules.json" --port-file "$work/port" &
    server_pid=$!
    while [ ! -s "$work/port" ]; do sleep 0.05; done
    base="https://127.0.0.1:$(cat "$work/port")"
}
