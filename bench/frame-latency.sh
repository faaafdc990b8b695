#!/bin/bash
# bench/frame-latency.sh [BUILD_DIR]: the real binary as it ships, a whole
# process on a private Xvfb display in a private network namespace where the
# sample service answers on localhost:80, beside the plain QTableWidget program
# (bench_reference_table) on the same display and service: for each lookup,
# the time from Return (sent through XTest while the name box has the focus)
# to the first frame that covers the results (the grid, or the table's cells),
# as the X server sees the window's damage (bench_frame_latency). Players
# alternate between two of the sample service's, so every lookup changes what
# the results show. Prints the medians and their ratio. BUILD_DIR defaults to
# "build" (relative to the repository).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=bench-lib.sh
source "$(dirname "$0")/bench-lib.sh"
enter_private_network "$@"
readonly BuildDir
readonly App=$BuildDir/src/window/app/tallybrook
readonly Reference=$BuildDir/bench/bench_reference_table
readonly Measure=$BuildDir/bench/bench_frame_latency
readonly SampleServer=$BuildDir/tools/sample-server/tallybrook-sample-server
require_built "$App" "$Reference" "$Measure" "$SampleServer"
require_tools Xvfb xdotool python3
load_build_values

# Limits of this script, in one place.
readonly Rounds=40
readonly SettleSeconds=0.3 # after typing a name, before Return: the typing has painted
readonly TypeDelayMs=5
# The grid's sunken border is drawn once, not by a lookup.
readonly GridBorder=2

make_work_dir frame-latency ServerPid AppPid XvfbPid
use_private_home
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
# shellcheck disable=SC2154 # set by load_script_values
start_xvfb "$ScreenGeometry" -dpi 96 -nolisten unix
# shellcheck disable=SC2154 # set by load_script_values
start_listening_server "$SampleServer" "127.0.0.1:$ServicePort"
# shellcheck disable=SC2154 # set by load_script_values
readonly Players=("$FullPlayer" "$FewPlayer")

# Program's window of Class: focused, its id in WindowId.
focus_window() {
    WindowId=$(timeout "$StartTimeout" xdotool search --sync --onlyvisible --class "$1" |
        head -n 1) || true
    [[ -n "$WindowId" ]] || fail "no visible window of class $1"
    xdotool windowfocus --sync "$WindowId"
}

# Rounds of: type the next player, wait, Return, time it; into WorkDir/NAME.
time_lookups() {
    local Name=$1 Rect=$2 Round=0
    : >"$WorkDir/$Name"
    while ((Round < Rounds)); do
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay "$TypeDelayMs" -- "${Players[Round % 2]}"
        sleep "$SettleSeconds"
        # shellcheck disable=SC2086 # Rect is four numbers
        "$Measure" "$WindowId" $Rect >>"$WorkDir/$Name"
        Round=$((Round + 1))
    done
}

"$App" >"$WorkDir/app.log" 2>&1 &
AppPid=$!
focus_window '^tallybrook$'
# shellcheck disable=SC2154 # set by load_script_values
time_lookups tallybrook "$((GridLeft + GridBorder)) $((GridTop + GridBorder)) \
$((GridWidth - 2 * GridBorder)) $((GridHeight - 2 * GridBorder))"
stop_process "$AppPid"
AppPid=""

"$Reference" >"$WorkDir/reference.log" 2>&1 &
AppPid=$!
focus_window '^bench_reference_table$'
wait_until "$StartTimeout" grep -q '^table ' "$WorkDir/reference.log" ||
    fail "the reference program did not say where its table is"
time_lookups reference "$(sed -n 's/^table //p' "$WorkDir/reference.log")"

python3 - "$WorkDir/tallybrook" "$WorkDir/reference" "$Rounds" <<'PYTHON'
import statistics, sys
ours = [float(line) for line in open(sys.argv[1])]
reference = [float(line) for line in open(sys.argv[2])]
print(f"\nReturn to the first frame covering the results, {sys.argv[3]} lookups each, Xvfb:")
print(f"  tallybrook            {statistics.median(ours):8.3f} ms (median)")
print(f"  QTableWidget program  {statistics.median(reference):8.3f} ms (median)")
print(f"  tallybrook / reference = {statistics.median(ours) / statistics.median(reference):.2f}")
PYTHON
