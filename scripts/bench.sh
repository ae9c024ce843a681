#!/bin/sh
# Runs every benchmark and prints its figures; nothing here passes or fails.
# The same figures, measured on a development machine, are in the README.
set -eu
cd "$(dirname "$0")/.."
# Only root can add the benchmarks' own packages (Go); for anyone else
# whatever of them is missing is skipped, with a word, by the benchmark that
# needs it.
if [ "$(id -u)" -eq 0 ]; then
    ./scripts/setup.sh bench
else
    ./scripts/setup.sh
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
