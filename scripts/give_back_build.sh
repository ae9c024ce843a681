#!/bin/sh
# Run as root (under sudo, say) in a checkout that belongs to someone else, a
# build leaves files of root's in build/ that the owner's later runs cannot
# replace: hand the folder to the checkout's owner.
set -eu
cd "$(dirname "$0")/.."
owner=$(stat -c %u:%g .)
if [ "$(id -u)" -eq 0 ] && [ "$owner" != 0:0 ] && [ -d build ]; then
    chown -R "$owner" build
fi
