#!/bin/sh
# Installs every Debian package that building, running and testing Quillmoor
# needs; with "bench", also what only the benchmarks need. Installs, as root,
# only what is missing; asks nothing, and changes nothing when run again.
#
#   ./scripts/setup.sh [bench]
set -eu

packages="
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev clang-format clang-tidy-14
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev qt6-qpa-plugins libqt6svg6
  qt6-svg-dev libxcb1-dev desktop-file-utils
  libldns-dev libzip-dev libicu-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth icewm xdotool x11-utils imagemagick xdg-utils
  python3 openssl ca-certificates zip unzip curl time procps util-linux iproute2
"
# Go's own gob decoder is the registration reader's yardstick.
if [ "${1:-}" = bench ]; then
    packages="$packages golang-go"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup.sh must install these packages as root (try: sudo $0):$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing
fi
