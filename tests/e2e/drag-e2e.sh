#!/bin/bash
# The first drag of a freshly started window, under a real window manager on
# an Xvfb display: after each of several fresh starts, one drag from one of the
# three places that start a move (the title, the bare surface, the grid) must
# move the window by exactly the pointer's move, not by that plus where the
# window manager put it.
#
#   drag-e2e.sh APP WINDOW_MANAGER
#
# WINDOW_MANAGER is the program to run (openbox, xfwm4), on a D-Bus session bus
# of this run's own (xfwm4 reads its settings over it), with a home of this
# run's own for their settings, caches and sessions. No lookup is made, so
# no network namespace is needed. Exits 77 (skipped) when Xvfb, xdotool, D-Bus
# or the window manager is not installed.
# shellcheck disable=SC2154,SC2034 # the shared figures come from load_script_values; make_work_dir stops the processes named by the Pid variables
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

[[ $# -eq 2 ]] || fail "usage: $0 APP WINDOW_MANAGER"
readonly App=$1 WindowManager=$2
require_built "$App"
skip_without_x_tools
skip_without dbus-daemon dbus
skip_without "$WindowManager" "$(basename "$WindowManager")"

# The drag: the pointer moves by DragX, DragY in DragSteps equal steps.
readonly DragX=120 DragY=80 DragSteps=4
readonly SettleChecks=5 # equal geometry readings in a row that count as settled
# Where each fresh start presses: the title, the bare surface, the grid.
readonly PressPlaces=("$TitleX,$TitleY" "$SurfaceX,$SurfaceY" "$GridCentreX,$GridCentreY")
readonly OutputDir=""
WmPid="" AppPid="" BusPid=""
make_work_dir "drag-e2e-$(basename "$WindowManager")" AppPid WmPid BusPid XvfbPid
use_private_home

start_display
has_bus_address() { [[ -s "$WorkDir/bus" ]]; }
dbus-daemon --session --nofork --print-address=3 3>"$WorkDir/bus" >"$WorkDir/bus.log" 2>&1 &
BusPid=$!
wait_until "$StartTimeout" has_bus_address || fail "the D-Bus session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WorkDir/bus")
export DBUS_SESSION_BUS_ADDRESS
"$WindowManager" >"$WorkDir/wm.log" 2>&1 &
WmPid=$!
# A window manager that runs has taken the root window's redirect.
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until "$StartTimeout" wm_runs || fail "$WindowManager did not start: $(tail -n 3 "$WorkDir/wm.log")"
echo "$WindowManager runs"

# Waits until the window's geometry reads the same SettleChecks times in a row.
wait_for_settled_geometry() {
    local Previous="" Same=0 Deadline=$((SECONDS + StartTimeout))
    while ((Same < SettleChecks)); do
        ((SECONDS < Deadline)) || fail "the window did not come to rest within ${StartTimeout}s"
        read_window_geometry "$WindowId"
        if [[ "$X,$Y" == "$Previous" ]]; then
            Same=$((Same + 1))
        else
            Same=0
            Previous="$X,$Y"
        fi
        sleep "$PollInterval"
    done
}

Jumps=0
for Start in "${!PressPlaces[@]}"; do
    IFS=, read -r PressX PressY <<<"${PressPlaces[$Start]}"
    echo "== fresh start $((Start + 1)): drag from $PressX,$PressY by $DragX,$DragY"
    "$App" >"$WorkDir/app.log" 2>&1 &
    AppPid=$!
    find_window
    wait_for_settled_geometry
    Before="$X,$Y"
    drag_pointer $((X + PressX)) $((Y + PressY)) "$DragX" "$DragY" "$DragSteps"
    IFS=, read -r BeforeX BeforeY <<<"$Before"
    wait_for_settled_geometry
    MovedX=$((X - BeforeX)) MovedY=$((Y - BeforeY))
    if ((MovedX == DragX && MovedY == DragY)); then
        ok "the window moved from $Before by $MovedX,$MovedY"
    else
        echo "FAIL  the window moved from $Before by $MovedX,$MovedY (want $DragX,$DragY)"
        Jumps=$((Jumps + 1))
    fi
    if ((X + ExitButtonX < ${ScreenGeometry%%x*})); then
        click_exit "$AppPid"
    else
        echo "the exit button is off the screen: ending the program"
        stop_process "$AppPid"
    fi
    AppPid=""
done
((Jumps == 0)) || fail "$Jumps of ${#PressPlaces[@]} first drags under $WindowManager did not follow the pointer"
echo "all first drags under $WindowManager followed the pointer"
