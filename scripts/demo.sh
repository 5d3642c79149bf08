#!/usr/bin/env bash
# Builds every program (setup, WENKMENU and the tools) and runs the installer in this terminal
# on sample suite disks that the build makes itself. Drive C: is the folder demo/drive-c; the
# disk in drive A: is changed from the host menu (Ctrl-]): the menu disk first, then any module's.
# When setup has installed the menu, C:\WENK\MENU.BAT starts the menu program on the same C:,
# showing the installed modules; from it a module is started and left. With --images the disks
# are 1.44 MB diskette images and C: a 20 MB hard disk image (demo/drive-c.img). Extra arguments
# go to setup.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target setup WENKMENU wenkdos make-sample-disks \
    script-functions
demo=demo
echo "The installer starts now: Ctrl-] opens the menu that changes the disk in A: and quits."
if [ "${1:-}" = --images ]; then
    shift
    build/make-sample-disks --images "$demo/disks"
    [ -f "$demo/drive-c.img" ] || build/make-sample-disks --blank 20M "$demo/drive-c.img"
    disks=$(find "$demo/disks" -mindepth 1 -maxdepth 1 -name '*.img' | sort | paste -sd, -)
    exec build/setup --drive "A=$demo/disks/menu.img" --disks "$disks" \
        --drive "C=$demo/drive-c.img" "$@"
fi
build/make-sample-disks "$demo/disks"
mkdir -p "$demo/drive-c"
disks=$(find "$demo/disks" -mindepth 1 -maxdepth 1 -type d | sort | paste -sd, -)
build/setup --drive "A=$demo/disks/menu" --disks "$disks" --drive "C=$demo/drive-c" "$@" || true
if [ -f "$demo/drive-c/WENK/WENKMENU.EXE" ]; then
    # MENU.BAT through the command interpreter on the same drive C:, as a user of DOS starts it.
    exec build/wenkdos --drive "C=$demo/drive-c" --disks "$disks" -- '\WENK\MENU.BAT'
fi
