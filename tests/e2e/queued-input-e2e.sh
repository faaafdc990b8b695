#!/bin/bash
# Input that arrives while a lookup blocks the real tallybrook binary, on an
# Xvfb display inside a private network namespace where tallybrook-drip-server
# holds 127.0.0.1:80 and ends each reply (a page without rows) LookupMs after
# its request. During the first lookup, QueuedEnters quick Enters and then a
# click on the exit cross wait in the queue. The Enters must run no lookup of
# their own (the server sees one request), and the program must end as soon as
# the lookup ends, not after further lookups.
#
#   queued-input-e2e.sh APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR
#
# Prints the requests counted and the time from the cross to the exit. Exits
# 77 (skipped) only when Xvfb, the X tools or a network namespace are not
# available here.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

enter_private_network "$0 APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 DripServer=$2 OutputDir=$5
readonly LookupMs=1500 QueuedEnters=13 EnterDelayMs=40
# How long after the lookup's end the program may take to end.
readonly ExitSlackMs=1000
readonly Name=Fenlow
ServerPid="" AppPid=""
make_work_dir queued-input-e2e AppPid ServerPid XvfbPid

start_private_session "$DripServer" "$App" --finish-after "$LookupMs"
look_up "$Name"
wait_until "$StartTimeout" first_request_seen || fail "the lookup's request did not reach the server"
RequestAt=$(now_ms)
echo "== while the lookup blocks: $QueuedEnters Enters, then the exit cross"
Enters=()
for ((Index = 0; Index < QueuedEnters; ++Index)); do Enters+=(Return); done
xdotool key --delay "$EnterDelayMs" "${Enters[@]}"
xdotool mousemove --sync $((X + ExitButtonX)) $((Y + ExitButtonY)) click 1
CrossAt=$(now_ms)
((CrossAt - RequestAt < LookupMs)) ||
    fail "the input took $((CrossAt - RequestAt)) ms, longer than the ${LookupMs} ms lookup it was to wait behind"

readonly ExitWaitSeconds=$(((LookupMs + ExitSlackMs) / 1000 + ExitTimeout))
wait_until "$ExitWaitSeconds" has_ended "$AppPid" || fail "still running ${ExitWaitSeconds}s after the cross"
ExitAt=$(now_ms)
Status=0
wait "$AppPid" || Status=$?
AppPid=""
Requests=$(drip_requests)
echo "requests received: $Requests; from the cross to the exit: $((ExitAt - CrossAt)) ms;" \
    "from the request to the exit: $((ExitAt - RequestAt)) ms"
((Status == 0)) || fail "ended with exit code $Status"
((Requests == 1)) || fail "the queued Enters ran $((Requests - 1)) lookups of their own"
ok "the queued Enters ran no lookup"
((ExitAt - RequestAt <= LookupMs + ExitSlackMs)) ||
    fail "the program ended more than ${ExitSlackMs} ms after the lookup's end"
ok "the program ended within ${ExitSlackMs} ms of the lookup's end, with exit code 0"
echo "all queued-input checks passed"
