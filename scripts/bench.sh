#!/bin/sh
# Runs every benchmark and prints its figures; nothing here passes or fails.
# The same figures, measured on a development machine, are in the README.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Go's own gob decoder is the registration reader's yardstick; only the
# benchmarks need it, so the setup script leaves it out.
if ! command -v go >/dev/null && [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    { apt-get update -q && apt-get install -y -q --no-install-recommends golang-go; } ||
        echo "golang-go could not be installed; Go's figures are skipped"
fi
trap ./scripts/give_back_build.sh EXIT
build=build/bench
cmake --preset bench
cmake --build --preset bench --parallel "$(nproc)"

echo "== status query: trayIconStatus beside a bare exchange"
"$build/bench/status_query_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== registration stream reader"
"$build/bench/text_map_bench"
"$build/bench/text_map_peak_rss"
bench/registration_bench.sh "$build"
echo "== tray application at rest"
bench/tray_idle.sh "$build" "${IDLE_SECONDS:-60}"
echo "== packing the scratch folder beside Info-ZIP"
bench/zip_bench.sh "$build" 200 3
echo "== upload beside curl -F"
bench/upload_bench.sh "$build"
echo "== a large answer to an upload, logged to standard output"
bench/reply_bench.sh "$build"
