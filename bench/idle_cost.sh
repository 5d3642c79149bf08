#!/bin/sh
# What a program waiting for a key costs the host in the terminal: the processor time it takes
# over a stretch of real time, as a share of that time. The menu program waits in INKEY(0) and
# the installer at its first panel, each in a terminal of its own (tmux); no key comes.
# Usage: bench/idle_cost.sh [BUILD_DIR] [SECONDS]   (default: build, 20)
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
work=$(mktemp -d)
trap 'tmux -L idle-cost kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'INKEY(0)\n' >"$work/wait.prg"
mkdir "$work/disk" "$work/target"
ticks_per_second=$(getconf CLK_TCK)

# The processor time (user and system, in clock ticks) of process $1 so far.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Runs the command in a new terminal, lets it settle, and prints its share of a processor.
idle_share() {
    name=$1
    shift
    tmux -L idle-cost new-session -d -s "$name" -x 80 -y 25 -- "$@"
    sleep 2
    pid=$(tmux -L idle-cost list-panes -t "$name" -F '#{pane_pid}')
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    tmux -L idle-cost kill-session -t "$name"
    awk -v used=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v n="$name" \
        'BEGIN { printf "%-32s %6.2f%% of a processor over %d s\n", n, 100 * used / hz / s, s }'
}

idle_share "WENKMENU-INKEY(0)" "$build/WENKMENU" "$work/wait.prg"
idle_share "setup-first-panel" "$build/setup" --drive "A=$work/disk" --drive "C=$work/target"
