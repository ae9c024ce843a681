#!/bin/sh
# Installs every Debian package that building, running and testing Quillmoor
# needs. Runs as root, asks nothing, and does nothing harmful when run again.
set -eu

packages="
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev qt6-qpa-plugins libqt6svg6
  libldns-dev libzip-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth icewm xdotool x11-utils imagemagick xdg-utils
  python3 openssl ca-certificates zip unzip curl time procps util-linux iproute2
"

if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh installs packages with apt-get and must run as root (try: sudo $0)" >&2
    exit 1
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing
fi
