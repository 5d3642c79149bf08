#!/usr/bin/env bash
# Builds every program (setup, WENKMENU and the tools) and runs the installer in this terminal
# on sample suite disks that the build makes itself. Drive C: is the folder demo/drive-c; the disk
# in drive A: is changed from the overlay (Ctrl-]): the menu disk first, then any module's disk.
# When setup has installed the menu, the menu program starts in C:\WENK on the same drive C:,
# showing the installed modules; from it a module is started and left. Extra arguments go to setup.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target setup WENKMENU make-sample-disks \
    script-functions
demo=demo
build/make-sample-disks "$demo/disks"
mkdir -p "$demo/drive-c"
disks=$(find "$demo/disks" -mindepth 1 -maxdepth 1 -type d | sort | paste -sd, -)
build/setup --drive "A=$demo/disks/menu" --disks "$disks" --drive "C=$demo/drive-c" "$@" || true
if [ -f "$demo/drive-c/WENK/WENKMENU.EXE" ]; then
    # What MENU.BAT does (CD \WENK, WENKMENU), with the menu program as the first program.
    exec build/WENKMENU --drive "C=$demo/drive-c,cwd=\\WENK" --disks "$disks"
fi
