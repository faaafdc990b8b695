#!/bin/bash
# The inside of `make run`, in its private network namespace: serves the sample
# hiscore pages on 127.0.0.1:80 while the tool runs, and stops the service when
# the tool ends. Exits with the tool's exit code.
#
#   demo-session.sh APP SAMPLE_SERVER
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh"

# The tool looks up localhost:80.
readonly ServiceEndpoint=127.0.0.1:80
# The players that tools/sample-server lists.
readonly Players="Brookfell (every craft), Tally (a few crafts), Odd Cells (rows a page may get wrong)"

[[ $# -eq 2 ]] || fail "usage: $0 APP SAMPLE_SERVER"
readonly App=$1 SampleServer=$2
ServerPid="" AppPid=""
make_work_dir demo AppPid ServerPid

start_listening_server "$SampleServer" "$ServiceEndpoint" >/dev/null
echo "Sample hiscore service ready. Try the players $Players; any other name shows an empty table."
# In the background so that a signal to this script is handled at once.
"$App" &
AppPid=$!
Status=0
wait "$AppPid" || Status=$?
AppPid=""
exit "$Status"
