#!/bin/bash
# bench/processes.sh [BUILD_DIR]: whole processes of the program as it ships
# (bench_process_tallybrook) beside a bare Qt window of the same size that
# paints the same texts in the same fonts and looks up by plain Qt means
# (bench_process_bare), built with the same flags, timed in shuffled pairs
# (bench/paired-runs.py), first on a private Xvfb display, then on the
# offscreen platform:
#   start-up: launch to the first frame (goal <= 1.05), and the peak resident
#             memory of each (goal: at most 5 MB more);
#   lookup:   launch, first frame, one lookup of a sample player on the
#             shipped host, exit (goal <= 1.25).
# Runs in a private network namespace where the sample service answers on
# localhost:80. BUILD_DIR defaults to "build" (relative to the repository).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=bench-lib.sh
source "$(dirname "$0")/bench-lib.sh"
enter_private_network "$@"
readonly BuildDir
readonly Tallybrook=$BuildDir/bench/bench_process_tallybrook
readonly Bare=$BuildDir/bench/bench_process_bare
readonly SampleServer=$BuildDir/tools/sample-server/tallybrook-sample-server
require_built "$Tallybrook" "$Bare" "$SampleServer"
require_tools Xvfb python3 timeout
load_build_values
# shellcheck disable=SC2154 # set by load_script_values
[[ $HiscoresHost == localhost ]] ||
    fail "$BuildDir is built for host $HiscoresHost; the sample service answers on localhost"

# Limits of this script, in one place.
readonly Runs=100
readonly Warmup=5
readonly MemoryRuns=10
readonly SingleRunSeconds=10 # a program that has not ended by then is stuck
readonly StartUpGoal=1.05
readonly LookupGoal=1.25
readonly MemoryGoalMb=5

make_work_dir processes ServerPid XvfbPid

# The same private home and runtime directory for both programs.
use_private_home
unset WAYLAND_DISPLAY QT_SCALE_FACTOR BENCH_LOOKUP_PLAYER

# shellcheck disable=SC2154 # set by load_script_values
start_listening_server "$SampleServer" "127.0.0.1:$ServicePort"
# Its socket in the namespace's abstract space alone, out of every other
# display's way.
start_xvfb "$ScreenGeometry" -dpi 96 -nolisten unix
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

# One figure on one platform, into WorkDir/LABEL-FIGURE.json: a checked run
# of each program, then the paired runs.
time_pairs() {
    local Label=$1 Figure=$2 Program
    for Program in "$Bare" "$Tallybrook"; do
        if ! timeout "$SingleRunSeconds" "$Program" >"$WorkDir/check.log" 2>&1; then
            echo "$(basename "$Program") did not end with 0 ($Label, $Figure):" >&2
            cat "$WorkDir/check.log" >&2
            exit 1
        fi
    done
    python3 "$SourceDir/bench/paired-runs.py" "$WorkDir/$Label-$Figure.json" "$Runs" "$Warmup" \
        "$SingleRunSeconds" bare="$Bare" tallybrook="$Tallybrook"
}

# Both figures on the platform set, and the start-up's peak memory.
measure() {
    local Label=$1 Name Program Run
    time_pairs "$Label" start-up
    # shellcheck disable=SC2154 # set by load_script_values
    BENCH_LOOKUP_PLAYER=$FullPlayer time_pairs "$Label" lookup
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

python3 "$SourceDir/bench/processes-report.py" "$WorkDir" "$StartUpGoal" "$LookupGoal" \
    "$MemoryGoalMb"
