#!/bin/bash
# Where the window opens on a screen with a panel along its top, under openbox
# on an Xvfb display: centred on the screen where that lies in the area the
# panel leaves free; on a screen shorter than that area, with its top edge (the
# title and the exit button) inside it. Then a drag by the title moves it by
# exactly the pointer's move.
#
#   placement-e2e.sh APP WIDTHxHEIGHT SCALE_PERCENT
#
# The tool runs at QT_SCALE_FACTOR SCALE_PERCENT/100, as on a desktop scaled
# so. The panel is openbox's top margin, which the window manager announces as
# the free area (_NET_WORKAREA) as it does for a panel. openbox runs with a
# HOME and configuration of the run's own. Exits 77 (skipped) when Xvfb,
# xdotool, ImageMagick, xprop or openbox is not installed.
# shellcheck disable=SC2154,SC2034 # the shared figures come from load_script_values; make_work_dir stops the processes named by the Pid variables
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

[[ $# -eq 3 ]] || fail "usage: $0 APP WIDTHxHEIGHT SCALE_PERCENT"
readonly App=$1 Screen=$2 ScalePercent=$3
[[ $Screen =~ ^([0-9]+)x([0-9]+)$ ]] || fail "not a screen size: $Screen"
readonly ScreenWidth=${BASH_REMATCH[1]} ScreenHeight=${BASH_REMATCH[2]}
[[ $ScalePercent =~ ^[1-9][0-9]*$ ]] || fail "not a scale in percent: $ScalePercent"
require_built "$App"
skip_without_x_tools
skip_without openbox openbox

readonly PanelHeight=28 # the top margin of the screen that openbox keeps free
readonly DragX=60 DragY=40 DragSteps=4
# Window pixels on the screen, rounded as Qt rounds a scaled position.
scaled() { echo $((($1 * ScalePercent + 50) / 100)); }
WmPid="" AppPid=""
make_work_dir "placement-e2e-$Screen-$ScalePercent" AppPid WmPid XvfbPid
use_private_home
# No resistance at the screen's edges: the drag is to follow the pointer alone.
cat >"$WorkDir/rc.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>$PanelHeight</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
</openbox_config>
EOF

DisplayGeometry="${Screen}x24" start_display
openbox --config-file "$WorkDir/rc.xml" >"$WorkDir/wm.log" 2>&1 &
WmPid=$!
# The free area below the panel, as the window manager announces it.
work_area_set() {
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, $PanelHeight, $ScreenWidth,"
}
wait_until "$StartTimeout" work_area_set ||
    fail "openbox did not keep the top $PanelHeight pixels free: $(xprop -root _NET_WORKAREA)"
readonly AreaTop=$PanelHeight AreaHeight=$((ScreenHeight - PanelHeight))
echo "openbox runs; the free area is ${ScreenWidth}x$AreaHeight+0+$AreaTop"

QT_SCALE_FACTOR=$(printf '%d.%02d' $((ScalePercent / 100)) $((ScalePercent % 100))) \
    "$App" >"$WorkDir/app.log" 2>&1 &
AppPid=$!
find_window
((WIDTH == $(scaled "$WindowWidth") && HEIGHT == $(scaled "$WindowHeight"))) ||
    fail "the window is ${WIDTH}x$HEIGHT, not the window at ${ScalePercent}%"

# One logical pixel of rounding either way, where the scale splits one.
readonly Slack=$(((ScalePercent + 99) / 100))
near() { (($1 - $2 <= Slack && $2 - $1 <= Slack)); }
if ((HEIGHT <= AreaHeight)); then
    Want="centred on the screen, below the panel"
    WantY=$(((ScreenHeight - HEIGHT) / 2))
    ((WantY >= AreaTop)) || WantY=$AreaTop
else
    Want="at the top of the free area"
    WantY=$AreaTop
fi
WantX=$(((ScreenWidth - WIDTH) / 2))
if near "$Y" "$WantY" && near "$X" "$WantX" && ((Y >= AreaTop)); then
    ok "the ${WIDTH}x$HEIGHT window opens at $X,$Y, $Want"
else
    fail "the ${WIDTH}x$HEIGHT window opens at $X,$Y, not $Want ($WantX,$WantY)"
fi
((X + WIDTH <= ScreenWidth)) || fail "the window's right edge, with the exit button, is off the screen"

echo "== drag by the title by $DragX,$DragY"
readonly PressX=$((X + $(scaled "$TitleX"))) PressY=$((Y + $(scaled "$TitleY")))
readonly BeforeX=$X BeforeY=$Y
drag_pointer "$PressX" "$PressY" "$DragX" "$DragY" "$DragSteps"
wait_until "$StartTimeout" moved_by "$DragX" "$DragY" ||
    fail "the drag moved the window by $((X - BeforeX)),$((Y - BeforeY)) (want $DragX,$DragY)"
ok "the drag moved the window by $DragX,$DragY to $X,$Y"
