#!/bin/bash
# bench/first-paint.sh [BUILD_DIR]: start-up to the first paint of the window,
# whole processes, the product's window against a bare Qt window of the same
# size that paints the same texts in the same fonts, built with the same flags,
# side by side in one run (bench/paired-runs.py: the two in a shuffled order
# each round): first on a private Xvfb display, then on the offscreen platform.
# For each: the medians of the times and of the rounds' ratios, then the
# medians of the peak resident memory and their difference. BUILD_DIR defaults to "build" (relative to the repository).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=bench-lib.sh
source "$(dirname "$0")/bench-lib.sh"
set_build_dir "${1:-}"
readonly BuildDir
readonly Tallybrook=$BuildDir/bench/bench_first_paint_tallybrook
readonly Bare=$BuildDir/bench/bench_first_paint_bare
require_built "$Tallybrook" "$Bare"
require_tools Xvfb python3 timeout

# Limits of this script, in one place.
readonly Runs=100
readonly Warmup=5
readonly MemoryRuns=10
readonly SingleRunSeconds=10 # a program that has not painted by then is stuck
readonly TimeGoal=1.03
readonly MemoryGoalMb=5

make_work_dir first-paint XvfbPid

# The same private runtime directory for both programs, so that neither warns.
mkdir -m 700 "$WorkDir/runtime"
export XDG_RUNTIME_DIR="$WorkDir/runtime"
unset WAYLAND_DISPLAY

# A display of its own, on the first free number.
start_xvfb "$ScreenGeometry"
readonly Display=$DISPLAY

# Peak resident memory of one run, in kB: GNU time where it is installed, else
# the figure the program reads from its own status at exit.
peak_kb() {
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f %M -o "$WorkDir/peak" "$@" 2>/dev/null
        tail -n 1 "$WorkDir/peak"
    else
        BENCH_PRINT_PEAK_RSS=1 "$@" 2>&1 >/dev/null | sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p'
    fi
}

# One platform, named Label: a checked run of each, the timings, then the memory.
measure() {
    local Label=$1 Program Name Run
    for Program in "$Bare" "$Tallybrook"; do
        if ! timeout "$SingleRunSeconds" "$Program" >"$WorkDir/check.log" 2>&1; then
            echo "$(basename "$Program") did not exit 0 after its first paint ($Label):" >&2
            cat "$WorkDir/check.log" >&2
            exit 1
        fi
    done
    python3 "$SourceDir/bench/paired-runs.py" "$WorkDir/$Label.json" "$Runs" "$Warmup" \
        "$SingleRunSeconds" bare="$Bare" tallybrook="$Tallybrook"
    for Name in bare tallybrook; do
        Program=$Bare
        [[ $Name == tallybrook ]] && Program=$Tallybrook
        : >"$WorkDir/$Label-$Name.rss"
        for ((Run = 0; Run < MemoryRuns; ++Run)); do
            peak_kb "$Program" >>"$WorkDir/$Label-$Name.rss"
        done
    done
}

echo "== Xvfb on $Display"
export DISPLAY="$Display" QT_QPA_PLATFORM=xcb
measure xcb
echo "== offscreen platform"
unset DISPLAY
export QT_QPA_PLATFORM=offscreen
measure offscreen

python3 "$SourceDir/bench/first-paint-report.py" "$WorkDir" "$TimeGoal" "$MemoryGoalMb"
