#!/bin/sh
# Removes what `cmake --install` installed from a build folder: every file
# that its install manifest lists, then the application's own folder, the
# bundle (share/quillmoor), once it is empty. The folders that other programs
# share (bin, share/applications, the icon theme) stay. A DESTDIR given to
# the install is given here too: it goes before every listed path, as it did
# when the files were installed.
#
# Usage: [DESTDIR=STAGING_FOLDER] scripts/uninstall.sh BUILD_DIR/install_manifest.txt
set -eu
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: [DESTDIR=STAGING_FOLDER] $0 BUILD_DIR/install_manifest.txt" >&2
    exit 2
fi
destdir=${DESTDIR:-}
bundle=
# CMake ends the manifest's last line without a newline.
while IFS= read -r file || [ -n "$file" ]; do
    rm -f -- "$destdir$file"
    # The bundle's information file lies in the bundle's folder.
    case $file in
    */quillmoor/Info.json) bundle=$destdir${file%/Info.json} ;;
    esac
done <"$1"
if [ -n "$bundle" ] && [ -d "$bundle" ]; then
    if [ -z "$(ls -A "$bundle")" ]; then
        rmdir -- "$bundle"
    else
        echo "uninstall.sh: left $bundle: it holds files that were not installed" >&2
    fi
fi
