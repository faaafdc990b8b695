#!/bin/bash
# Enter held down over several lookups of the real tallybrook binary, on an
# Xvfb display inside a private network namespace where tallybrook-drip-server
# holds 127.0.0.1:80 and ends each reply (a page without rows) LookupMs after
# its request. The X server repeats the held key all the while, during the
# lookups and between them; a person pressed it once, and the server must see
# one request.
#
#   held-enter-e2e.sh APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR
#
# Prints the requests counted. Exits 77 (skipped) only when Xvfb, the X tools
# or a network namespace are not available here.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

enter_private_network "$0 APP DRIP_SERVER CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 DripServer=$2 OutputDir=$5
readonly LookupMs=1000 HeldSeconds=3.5 SettleSeconds=2
readonly Player=Fenlow
ServerPid="" AppPid=""
make_work_dir held-enter-e2e AppPid ServerPid XvfbPid

start_private_session "$DripServer" "$App" --finish-after "$LookupMs"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay "$TypeDelayMs" -- "$Player"
echo "== Enter held for $HeldSeconds s over lookups of $LookupMs ms"
xdotool keydown Return
sleep "$HeldSeconds"
xdotool keyup Return
sleep "$SettleSeconds"
Requests=$(drip_requests)
echo "requests received: $Requests"
((Requests == 1)) || fail "the held Enter ran $Requests lookups"
ok "the held Enter ran one lookup"
click_exit "$AppPid"
AppPid=""
echo "all held-Enter checks passed"
