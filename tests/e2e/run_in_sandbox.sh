#!/bin/sh
# Runs a test body in a private mount and network namespace under a private
# root: a tmpfs into which every top-level entry of "/" is bound, beside an
# empty "/Library" (the daemon's install folders lie under it) and, when
# SANDBOX_PRIVATE_TMP=1, an empty "/tmp" but for the folders named in
# SANDBOX_KEEP. Loopback is up with nothing listening. So the real programs
# use their fixed paths and addresses without touching this machine's own,
# and nothing is made on the machine's "/": runs side by side never meet.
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

exec unshare --mount --net --propagation private sh -c '
    set -eu
    # The new root is mounted over /tmp, which only this namespace sees; the
    # old /tmp stays reachable through fd 8.
    exec 8</tmp
    root=/tmp
    mount -t tmpfs -o mode=0755 quillmoor-root "$root"
    for entry in /* /.[!.]*; do
        name=${entry#/}
        if [ "$name" = tmp ] || [ "$name" = Library ]; then
            continue
        elif [ -L "$entry" ]; then
            ln -s "$(readlink "$entry")" "$root/$name"
        elif [ -d "$entry" ]; then
            mkdir "$root/$name"
            mount --rbind "$entry" "$root/$name"
        elif [ -e "$entry" ]; then
            touch "$root/$name"
            mount --bind "$entry" "$root/$name"
        fi
    done
    mkdir -m 0755 "$root/Library" "$root/tmp"
    chmod 1777 "$root/tmp"
    mount -t tmpfs -o mode=0755 quillmoor-library "$root/Library"
    if [ "${SANDBOX_PRIVATE_TMP:-0}" = 1 ]; then
        # Folders named in SANDBOX_KEEP (colon-separated) that lie under /tmp,
        # such as a source or build tree, stay where they are.
        mount -t tmpfs -o mode=1777 quillmoor-tmp "$root/tmp"
        IFS=:
        for keep in ${SANDBOX_KEEP:-}; do
            case "$keep" in
            /tmp/?*)
                mkdir -p "$root$keep"
                mount --no-canonicalize --bind "/proc/self/fd/8/${keep#/tmp/}" "$root$keep"
                ;;
            esac
        done
        unset IFS
    else
        mount --no-canonicalize --bind /proc/self/fd/8 "$root/tmp"
    fi
    exec 8<&-
    ip link set lo up
    exec chroot "$root" sh -c "cd \"\$1\" 2>/dev/null || cd /; shift; exec \"\$@\"" \
        sandbox "$PWD" "$@"' sandbox "$@"
