#!/bin/bash
# Drags under bspwm, which borders the client window itself and reparents
# nothing, on an Xvfb display: each of several drags in a row, from the title,
# the bare surface and the grid, moves the window by exactly the pointer's
# move, so the moves add up to the pointer's and no border width more.
#
#   bspwm-drag-e2e.sh APP BSPWM
#
# bspwm runs with a HOME, configuration and control socket of the run's own,
# with borders of BorderWidth pixels. Exits 77 (skipped) when Xvfb, xdotool,
# ImageMagick, xprop or bspwm is not installed.
# shellcheck disable=SC2154,SC2034 # the shared figures come from load_script_values; make_work_dir stops the processes named by the Pid variables
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

[[ $# -eq 2 ]] || fail "usage: $0 APP BSPWM"
readonly App=$1 Bspwm=$2
require_built "$App"
skip_without_x_tools
skip_without "$Bspwm" bspwm
skip_without bspc bspwm

readonly BorderWidth=2
readonly DragX=120 DragY=80 DragSteps=4
readonly PressPlaces=("$TitleX,$TitleY" "$SurfaceX,$SurfaceY" "$GridCentreX,$GridCentreY")
WmPid="" AppPid=""
make_work_dir bspwm-drag-e2e AppPid WmPid XvfbPid
use_private_home
export BSPWM_SOCKET="$WorkDir/bspwm-socket"
mkdir -p "$XDG_CONFIG_HOME/bspwm"
cat >"$XDG_CONFIG_HOME/bspwm/bspwmrc" <<EOF
#!/bin/sh
bspc monitor -d one
bspc config border_width $BorderWidth
EOF
chmod +x "$XDG_CONFIG_HOME/bspwm/bspwmrc"

start_display
"$Bspwm" >"$WorkDir/wm.log" 2>&1 &
WmPid=$!
# Its configuration has run once the border width reads back.
configured() { [[ "$(bspc config border_width 2>/dev/null)" == "$BorderWidth" ]]; }
wait_until "$StartTimeout" configured || fail "bspwm did not start: $(tail -n 3 "$WorkDir/wm.log")"
echo "bspwm runs, borders $BorderWidth pixels wide"

"$App" >"$WorkDir/app.log" 2>&1 &
AppPid=$!
find_window
[[ "$(bspc query -T -n "$WindowId" 2>/dev/null)" == *'"state":"floating"'* ]] ||
    fail "bspwm does not float the fixed-size window: $(bspc query -T -n "$WindowId" 2>&1)"
readonly FirstX=$X FirstY=$Y

Jumps=0
for Drag in "${!PressPlaces[@]}"; do
    IFS=, read -r PressX PressY <<<"${PressPlaces[$Drag]}"
    BeforeX=$X BeforeY=$Y
    echo "== drag $((Drag + 1)) from $PressX,$PressY by $DragX,$DragY"
    drag_pointer $((X + PressX)) $((Y + PressY)) "$DragX" "$DragY" "$DragSteps"
    if wait_until 2 moved_by "$DragX" "$DragY"; then
        ok "the window moved from $BeforeX,$BeforeY by $DragX,$DragY"
    else
        echo "FAIL  the window moved from $BeforeX,$BeforeY by $((X - BeforeX)),$((Y - BeforeY))" \
            "(want $DragX,$DragY)"
        Jumps=$((Jumps + 1))
    fi
done
echo "over ${#PressPlaces[@]} drags the window moved by $((X - FirstX)),$((Y - FirstY))" \
    "(the pointer by $((DragX * ${#PressPlaces[@]})),$((DragY * ${#PressPlaces[@]})))"
((Jumps == 0)) || fail "$Jumps of ${#PressPlaces[@]} drags under bspwm did not follow the pointer"
