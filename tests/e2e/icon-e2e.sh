#!/bin/bash
# The icon the real binary's window offers the desktop on X11 (_NET_WM_ICON, as
# window switchers and taskbars read it), on an Xvfb display: one image at
# each of the icon's sizes, so that none is scaled up from a small one.
#
#   icon-e2e.sh APP
#
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or xprop is not installed.
# shellcheck disable=SC2154,SC2034 # the shared figures come from load_script_values; make_work_dir stops the processes named by the Pid variables
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

[[ $# -eq 1 ]] || fail "usage: $0 APP"
readonly App=$1
require_built "$App"
skip_without_x_tools

AppPid=""
make_work_dir icon-e2e AppPid XvfbPid
start_display
"$App" >"$WorkDir/app.log" 2>&1 &
AppPid=$!
find_window

# xprop prints each image of the property as "Icon (W x H):" and its pixels,
# reading a property up to this many bytes (by default a quarter of a megabyte,
# less than the images at every size take).
readonly PropertyBytes=$((4 * 1024 * 1024))
Offered=$(xprop -len "$PropertyBytes" -id "$WindowId" _NET_WM_ICON | sed -n 's/^.*Icon (\([0-9]*\) x \([0-9]*\)):.*$/\1x\2/p' |
    sort -n | tr '\n' ' ')
Wanted=""
for Size in "${IconSizes[@]}"; do
    Wanted+="${Size}x$Size "
done
[[ "$Offered" == "$Wanted" ]] || fail "the window offers its icon at ${Offered:-no size}, not at $Wanted"
ok "the window offers its icon at $Offered"
