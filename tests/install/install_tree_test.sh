#!/bin/sh
# The installed tree as a desktop reads it. Installed under a temporary
# prefix, and staged under DESTDIR for a prefix with a blank as a package
# build does, the desktop entry passes desktop-file-validate without a word,
# its Exec and TryExec name the installed program at the prefix (never the
# staging folder), its icon is in the hicolor theme, scalable and 48×48, and
# the install manifest lists every file as installed at the prefix, the
# entry among them, as CMake lists its own. Uninstalled again with the same
# DESTDIR, nothing of ours is left, and a file of another program in a
# folder we share stays.
#
# Usage: install_tree_test.sh BUILD_DIR UNINSTALL_SCRIPT
set -eu
build=$1
uninstall=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
entry_name=org.quillmoor.Quillmoor

fail() {
    echo "FAIL: $*"
    exit 1
}

# check PREFIX DESTDIR EXEC_LINE
check() {
    prefix=$1
    destdir=$2
    root=$destdir$prefix
    mkdir -p "$root/bin"
    echo other >"$root/bin/other-program"
    DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        fail "install under '$root': $(cat "$work/install.log")"
    entry="$root/share/applications/$entry_name.desktop"
    [ -f "$entry" ] || fail "no desktop entry $entry"
    validation=$(desktop-file-validate "$entry" 2>&1) || true
    [ -z "$validation" ] || fail "desktop-file-validate $entry: $validation"

    grep -qxF "$3" "$entry" || fail "expected '$3' in $entry: $(cat "$entry")"
    grep -qxF "TryExec=$prefix/bin/Quillmoor" "$entry" || fail "TryExec in $entry: $(cat "$entry")"
    [ -x "$root/bin/Quillmoor" ] && [ -f "$root/bin/Quillmoor" ] ||
        fail "the program $root/bin/Quillmoor is not installed"

    grep -qxF "Icon=$entry_name" "$entry" || fail "Icon in $entry: $(cat "$entry")"
    icons="$root/share/icons/hicolor"
    grep -q '<svg' "$icons/scalable/apps/$entry_name.svg" || fail "no scalable icon"
    # A PNG's header holds its width and height as 32-bit numbers from byte 16.
    size=$(od -An -tu1 -j16 -N8 "$icons/48x48/apps/$entry_name.png" | tr -s ' ')
    [ "$size" = " 0 0 0 48 0 0 0 48" ] || fail "48x48 icon: header reads$size"

    manifest="$build/install_manifest.txt"
    grep -qxF "$prefix/share/applications/$entry_name.desktop" "$manifest" ||
        fail "the manifest does not list the desktop entry at the prefix: $(cat "$manifest")"
    elsewhere=$(awk -v p="$prefix/" 'index($0, p) != 1' "$manifest")
    [ -z "$elsewhere" ] || fail "the manifest lists files outside the prefix: $elsewhere"
    echo "ok: installed under '$root'"

    DESTDIR=$destdir "$uninstall" "$manifest" >"$work/uninstall.log" 2>&1 ||
        fail "uninstall from '$root': $(cat "$work/uninstall.log")"
    left=$(cd "$root" && find . ! -type d ! -path ./bin/other-program)
    [ -z "$left" ] || fail "left under '$root' after uninstalling: $left"
    [ ! -e "$root/share/quillmoor" ] || fail "the bundle folder $root/share/quillmoor is left"
    [ -f "$root/bin/other-program" ] || fail "uninstalling removed another program's file"
    echo "ok: uninstalled from '$root'"
}

check "$work/prefix" "" "Exec=$work/prefix/bin/Quillmoor"
check "/opt/Quill moor" "$work/stage" 'Exec="/opt/Quill moor/bin/Quillmoor"'
