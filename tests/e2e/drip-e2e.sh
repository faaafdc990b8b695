#!/bin/bash
# Drives the real tallybrook binary on an Xvfb display inside a private network
# namespace, where tallybrook-drip-server holds 127.0.0.1:80: it answers every
# lookup one byte a second and never finishes. The lookup blocks the window
# until the overall receive limit ends it; keys typed meanwhile wait in the
# queue. After the limit the window must show the header row of a page without
# rows, the queued keys in the name box, and take new keys again.
#
#   drip-e2e.sh APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR
#
# Before the lookup the Lookup button, hovered, must show its caption readably;
# while the lookup blocks the pointer over the window must be busy, and the
# arrow again afterwards (read by the program that TALLYBROOK_CURSOR_CHECK
# names; without it those checks are skipped).
#
# Screenshots go to OUTPUT_DIR/e2e-drip-*.png. Exits 77 (skipped) only when
# Xvfb, the X tools or a network namespace are not available here.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

enter_private_network "$0 APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 DripServer=$2 Checker=$3 OutputDir=$5
# How long past the tool's overall receive limit the window may take to show
# the result.
readonly ResultSlack=10 # seconds
readonly FirstName=Fenlow QueuedKeys=abc LaterKeys=de
readonly CursorCheck=${TALLYBROOK_CURSOR_CHECK:-}
ServerPid="" AppPid=""
make_work_dir drip-e2e AppPid ServerPid XvfbPid

pointer_is() { "$CursorCheck" "$1" >"$WorkDir/cursor.txt"; }

# Waits until the pointer shows the shape Kind (busy or arrow).
expect_pointer() {
    local Kind=$1 Status=0
    if [[ -z "$CursorCheck" ]]; then
        echo "SKIPPED: pointer $Kind (no cursor checker)"
        return
    fi
    wait_until "$ScreenTimeout" pointer_is "$Kind" || Status=$?
    pointer_is "$Kind" || Status=$?
    cat "$WorkDir/cursor.txt"
    if ((Status == SkipCode)); then
        echo "SKIPPED: pointer $Kind (the display or cursor theme cannot tell)"
        return
    fi
    ((Status == 0)) || fail "the pointer is not the $Kind shape"
    echo "ok    the pointer is the $Kind shape"
}

start_private_session "$DripServer" "$App"
expect_screen drip-start empty

echo "== the pointer over the Lookup button"
xdotool mousemove --sync $((X + LookupButtonX)) $((Y + LookupButtonY))
expect_screen drip-hover empty --hovered-button lookup
expect_rejected "$OutputDir/e2e-drip-start.png" empty --hovered-button lookup
xdotool mousemove --sync $((X + GridCentreX)) $((Y + GridCentreY))
expect_pointer arrow

look_up "$FirstName"
LookupStart=$(now_ms)
wait_until "$StartTimeout" first_request_seen || fail "the lookup's request did not reach the server"
echo "== while the lookup is blocked, type '$QueuedKeys'"
xdotool type --delay "$TypeDelayMs" -- "$QueuedKeys"
# Nothing of the reply shows before the limit: the window is still blocked.
expect_screen drip-blocked empty
expect_pointer busy

ScreenWait=$((OverallTimeoutMs / 1000 + ResultSlack)) \
    expect_screen drip-after-limit header --name-grown-since "$OutputDir/e2e-drip-blocked.png"
Elapsed=$(($(now_ms) - LookupStart))
echo "the lookup ended after ${Elapsed} ms"
((Elapsed >= OverallTimeoutMs)) || fail "the lookup ended before the ${OverallTimeoutMs} ms limit"
expect_pointer arrow

expect_rejected "$OutputDir/e2e-drip-blocked.png" header
# A name box compared with itself has not grown.
expect_rejected "$OutputDir/e2e-drip-after-limit.png" header \
    --name-grown-since "$OutputDir/e2e-drip-after-limit.png"

echo "== after the limit, type '$LaterKeys'"
xdotool type --delay "$TypeDelayMs" -- "$LaterKeys"
expect_screen drip-typed-after header --name-grown-since "$OutputDir/e2e-drip-after-limit.png"

click_exit "$AppPid"
AppPid=""
echo "all drip checks passed"
