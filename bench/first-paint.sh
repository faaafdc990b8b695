#!/bin/bash
# bench/first-paint.sh [BUILD_DIR]: start-up to the first paint of the window,
# whole processes, the product's window against a bare Qt window of the same
# size that paints the same texts in the same fonts, built with the same flags,
# side by side in one run: first on a private
# Xvfb display, then on the offscreen platform. For each: hyperfine medians and
# their ratio, then the medians of the peak resident memory and their
# difference. BUILD_DIR defaults to "build" (relative to the repository).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
# shellcheck source-path=SCRIPTDIR source=../tools/scripts/common.sh
source "$root/tools/scripts/common.sh"
tallybrook=$build/bench/bench_first_paint_tallybrook
bare=$build/bench/bench_first_paint_bare
require_built "$tallybrook" "$bare"
require_tools Xvfb hyperfine python3 timeout

# Limits of this script, in one place.
runs=100
warmup=5
memory_runs=10
single_run_seconds=10 # a program that has not painted by then is stuck
time_goal=1.03
memory_goal_mb=5

make_work_dir first-paint XvfbPid

# The same private runtime directory for both programs, so that neither warns.
mkdir -m 700 "$WorkDir/runtime"
export XDG_RUNTIME_DIR="$WorkDir/runtime"
unset WAYLAND_DISPLAY

# A display of its own, on the first free number.
start_xvfb "$ScreenGeometry"
display=$DISPLAY

# Peak resident memory of one run, in kB: GNU time where it is installed, else
# the figure the program reads from its own status at exit.
peak_kb() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M -o "$WorkDir/peak" "$@" 2>/dev/null
        tail -n 1 "$WorkDir/peak"
    else
        BENCH_PRINT_PEAK_RSS=1 "$@" 2>&1 >/dev/null | sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p'
    fi
}

# One platform: a checked run of each, the timings, then the memory.
measure() {
    label=$1
    for program in "$bare" "$tallybrook"; do
        if ! timeout "$single_run_seconds" "$program" >"$WorkDir/check.log" 2>&1; then
            echo "$(basename "$program") did not exit 0 after its first paint ($label):" >&2
            cat "$WorkDir/check.log" >&2
            exit 1
        fi
    done
    hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$WorkDir/$label.json" \
        -n bare "$bare" -n tallybrook "$tallybrook"
    for name in bare tallybrook; do
        program=$bare
        [ "$name" = tallybrook ] && program=$tallybrook
        : >"$WorkDir/$label-$name.rss"
        run=0
        while [ "$run" -lt "$memory_runs" ]; do
            peak_kb "$program" >>"$WorkDir/$label-$name.rss"
            run=$((run + 1))
        done
    done
}

echo "== Xvfb on $display"
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
measure xcb
echo "== offscreen platform"
unset DISPLAY
export QT_QPA_PLATFORM=offscreen
measure offscreen

python3 "$root/bench/first-paint-report.py" "$WorkDir" "$time_goal" "$memory_goal_mb"
