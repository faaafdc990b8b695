#!/bin/bash
# The real tallybrook binary answers the desktop while a lookup waits, on an
# Xvfb display inside a private network namespace where tallybrook-drip-server
# holds 127.0.0.1:80 and ends each reply (a page without rows) LookupMs after
# its request. A second into the lookup the window manager's _NET_WM_PING must
# be answered within AnswerMs, and a part of the grid that another window
# covered and uncovered must be drawn again within AnswerMs. The lookup itself
# still ends as it did: one request, the header row, the exit cross working.
#
#   waiting-window-e2e.sh APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR
#
# TALLYBROOK_DESKTOP_PROBE names tallybrook-desktop-probe. Prints the time the
# ping took and the time to the repaint. Exits 77 (skipped) only when Xvfb, the
# X tools, the probe (built where Xlib's headers are) or a network namespace
# are not available here.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

[[ -x "${TALLYBROOK_DESKTOP_PROBE:-}" ]] ||
    skip "tallybrook-desktop-probe is not built (it needs Xlib's headers, Debian: libx11-dev)"
enter_private_network "$0 APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 DripServer=$2 Checker=$3 OutputDir=$5 Probe=$TALLYBROOK_DESKTOP_PROBE
readonly LookupMs=8000 IntoLookupMs=1000 AnswerMs=1000 CoverMs=300
# The covered part: inside the grid, away from the name box's blinking caret.
readonly CoverLeft=$((GridLeft + 20)) CoverTop=$((GridTop + 60)) CoverWidth=160 CoverHeight=200
readonly Player=Fenlow
ServerPid="" AppPid=""
make_work_dir waiting-window-e2e AppPid ServerPid XvfbPid

# The covered part of the screen now, cut out to Out.
shoot_covered_part() {
    import -window root "$WorkDir/screen.png"
    convert "$WorkDir/screen.png" \
        -crop "${CoverWidth}x${CoverHeight}+$((X + CoverLeft))+$((Y + CoverTop))" +repage "$1"
}
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

start_private_session "$DripServer" "$App" --finish-after "$LookupMs"
look_up "$Player"
wait_until "$StartTimeout" first_request_seen || fail "the lookup's request did not reach the server"
RequestAt=$(now_ms)
shoot_covered_part "$WorkDir/before.png"
until (($(now_ms) - RequestAt >= IntoLookupMs)); do sleep 0.05; done

echo "== $IntoLookupMs ms into the lookup: the window manager's ping"
"$Probe" ping "$WindowId" "$AnswerMs" || fail "the window did not answer the ping within ${AnswerMs} ms"
ok "the ping was answered within ${AnswerMs} ms"

echo "== a window over the grid for $CoverMs ms, then gone"
"$Probe" cover $((X + CoverLeft)) $((Y + CoverTop)) "$CoverWidth" "$CoverHeight" "$CoverMs"
UncoveredAt=$(now_ms)
until shoot_covered_part "$WorkDir/after.png" &&
    [[ $(differing_pixels "$WorkDir/before.png" "$WorkDir/after.png") == 0 ]]; do
    (($(now_ms) - UncoveredAt <= AnswerMs)) ||
        fail "the uncovered part was not drawn again within ${AnswerMs} ms" \
            "($(differing_pixels "$WorkDir/before.png" "$WorkDir/after.png") pixels differ)"
done
RepaintedMs=$(($(now_ms) - UncoveredAt))
((RepaintedMs <= AnswerMs)) || fail "the uncovered part took ${RepaintedMs} ms to be drawn again"
ok "the uncovered part was drawn again within ${RepaintedMs} ms"
(($(now_ms) - RequestAt < LookupMs)) || fail "the checks outlasted the ${LookupMs} ms lookup"

echo "== after the lookup"
ScreenWait=$(((LookupMs / 1000) + ScreenTimeout)) expect_screen waiting-window-after header
((Requests = $(drip_requests), Requests == 1)) || fail "the server saw $Requests requests"
ok "one request"
click_exit "$AppPid"
AppPid=""
echo "all waiting-window checks passed"
