#!/bin/sh
# The archive the application links defines exactly the two exported
# functions as global symbols, unmangled.
set -eu
archive=$1
defined=$(nm -g --defined-only "$archive" | awk 'NF == 3 { print $2 " " $3 }' | sort)
expected=$(printf 'T clientID\nT trayIconStatus')
if [ "$defined" != "$expected" ]; then
    echo "FAIL: global symbols of $archive:"
    echo "$defined"
    exit 1
fi
echo "ok: $archive exports only clientID and trayIconStatus"
