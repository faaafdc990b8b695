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
# Screenshots go to OUTPUT_DIR/e2e-drip-*.png. Exits 77 (skipped) only when
# Xvfb, the X tools or a network namespace are not available here.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

if [[ "${1:-}" != --inside ]]; then
    [[ $# -eq 5 ]] || fail "usage: $0 APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR"
    for Program in "$1" "$2" "$3"; do
        [[ -x "$Program" ]] || fail "$Program is not built"
    done
    skip_without_tools
    skip_without_namespace "$4"
    exec "$4" bash "$0" --inside "$@"
fi
shift

readonly App=$1 DripServer=$2 Checker=$3 OutputDir=$5
# The tool's overall receive limit, and how long past it the window may take
# to show the result.
readonly OverallLimitMs=30000
readonly ResultSlack=10 # seconds
readonly FirstName=Fenlow QueuedKeys=abc LaterKeys=de
WorkDir=$(mktemp -d "${TMPDIR:-/tmp}/tallybrook-drip-e2e.XXXXXX")
XvfbPid="" ServerPid="" AppPid=""

clean_up() {
    local Status=$?
    [[ $Status -eq 0 ]] || print_logs
    stop_process "$AppPid"
    stop_process "$ServerPid"
    stop_process "$XvfbPid"
    rm -rf "$WorkDir"
    exit "$Status"
}
trap clean_up EXIT
trap 'exit 130' INT TERM

server_listens() { grep -q "^listening on " "$WorkDir/server.log"; }
server_drips() { grep -q "^dripping" "$WorkDir/server.log"; }
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

start_server() {
    "$DripServer" "$ServiceEndpoint" >"$WorkDir/server.log" 2>&1 &
    ServerPid=$!
    wait_until "$StartTimeout" server_listens || fail "the drip server did not start"
    echo "drip server: $(head -n 1 "$WorkDir/server.log")"
}

# Screenshots the screen until the checker accepts the header row alone and a
# name box that grew since the screenshot Before, at most Seconds; the shot
# goes to OutputDir/e2e-drip-NAME.png.
expect_header_and_grown_name() {
    local Name=$1 Before=$2 Seconds=$3
    local Shot="$OutputDir/e2e-drip-$Name.png" Deadline=$((SECONDS + Seconds)) Status
    while true; do
        import -window root "$Shot"
        Status=0
        "$Checker" --shot "$Shot" --bare-screen "$WorkDir/bare.png" --window "$WindowRect" \
            --expect header --name-grown-since "$Before" >"$WorkDir/check.txt" || Status=$?
        ((Status == 0 || Status == 1)) || fail "the checker could not read $Shot"
        if ((Status == 0)); then
            cat "$WorkDir/check.txt"
            echo "screen '$Name' as expected ($Shot)"
            return
        fi
        ((SECONDS < Deadline)) || break
        sleep "$PollInterval"
    done
    cat "$WorkDir/check.txt"
    fail "screen '$Name' lacks the header row alone or a longer name ($Shot)"
}

# The checker must reject a name box that did not grow since Before.
expect_name_rejected() {
    local Shot=$1 Before=$2
    if "$Checker" --shot "$Shot" --bare-screen "$WorkDir/bare.png" --window "$WindowRect" \
        --expect header --name-grown-since "$Before" >"$WorkDir/check.txt"; then
        cat "$WorkDir/check.txt"
        fail "the checker accepted $Shot as grown since $Before"
    fi
    echo "ok    the checker rejects $(basename "$Shot") as grown since $(basename "$Before")"
}

mkdir -p "$OutputDir"
start_display -nolisten unix
start_server
"$App" >"$WorkDir/app.log" 2>&1 &
AppPid=$!
find_window
expect_screen drip-start empty

look_up "$FirstName"
LookupStart=$(now_ms)
wait_until "$StartTimeout" server_drips || fail "the lookup's request did not reach the server"
echo "== while the lookup is blocked, type '$QueuedKeys'"
xdotool type --delay "$TypeDelayMs" -- "$QueuedKeys"
# Nothing of the reply shows before the limit: the window is still blocked.
expect_screen drip-blocked empty

expect_header_and_grown_name after-limit "$OutputDir/e2e-drip-blocked.png" \
    $((OverallLimitMs / 1000 + ResultSlack))
Elapsed=$(($(now_ms) - LookupStart))
echo "the lookup ended after ${Elapsed} ms"
((Elapsed >= OverallLimitMs)) || fail "the lookup ended before the ${OverallLimitMs} ms limit"

expect_rejected "$OutputDir/e2e-drip-blocked.png" header
expect_name_rejected "$OutputDir/e2e-drip-after-limit.png" "$OutputDir/e2e-drip-after-limit.png"

echo "== after the limit, type '$LaterKeys'"
xdotool type --delay "$TypeDelayMs" -- "$LaterKeys"
expect_header_and_grown_name typed-after "$OutputDir/e2e-drip-after-limit.png" "$ScreenTimeout"

click_exit "$AppPid"
AppPid=""
echo "all drip checks passed"
