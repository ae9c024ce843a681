#!/bin/sh
# Runs a test body in a private mount and network namespace: "/Library" is an
# empty tmpfs there (and "/tmp" too when SANDBOX_PRIVATE_TMP=1, but for the
# folders named in SANDBOX_KEEP) and loopback is up with nothing listening, so
# the real programs use their fixed paths and addresses without touching this
# machine's own.
#
# Usage: run_in_sandbox.sh BODY [ARG...]
# Exits 77 (reported as skipped) where the namespace cannot be made.
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: a private mount namespace needs root (CI runs as root)"
    exit 77
fi
if ! unshare --mount --net true 2>/dev/null; then
    echo "SKIPPED: this machine does not allow unshare --mount --net"
    exit 77
fi

# "/Library" does not exist on Linux: make the mount point for the run and
# remove it afterwards. The lock keeps parallel runs from removing it under
# each other.
exec 9>/tmp/quillmoor-library-mountpoint.lock
flock 9
created=""
if [ ! -e /Library ]; then
    mkdir /Library
    created=1
fi
cleanup() {
    if [ -n "$created" ]; then
        rmdir /Library 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

status=0
unshare --mount --net --propagation private sh -c '
    set -eu
    mount -t tmpfs -o mode=0755 quillmoor-library /Library
    if [ "${SANDBOX_PRIVATE_TMP:-0}" = 1 ]; then
        # Folders named in SANDBOX_KEEP (colon-separated) that lie under /tmp,
        # such as a source or build tree, stay where they are: they are bound
        # back from the old /tmp, still reachable through fd 8.
        exec 8</tmp
        mount -t tmpfs -o mode=1777 quillmoor-tmp /tmp
        IFS=:
        for keep in ${SANDBOX_KEEP:-}; do
            case "$keep" in
            /tmp/?*)
                mkdir -p "$keep"
                mount --no-canonicalize --bind "/proc/self/fd/8/${keep#/tmp/}" "$keep"
                ;;
            esac
        done
        unset IFS
        exec 8<&-
    fi
    ip link set lo up
    exec "$@"' sandbox "$@" 9>&- || status=$?
exit "$status"
