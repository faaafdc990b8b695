#!/bin/sh
# The inside of `make run`, in its private network namespace: serves the sample
# hiscore pages on 127.0.0.1:80 while the tool runs, and stops the service when
# the tool ends. Exits with the tool's exit code.
#
#   demo-session.sh APP SAMPLE_SERVER
set -eu

# The tool looks up localhost:80.
readonly ServiceEndpoint=127.0.0.1:80
readonly ServerStartTimeout=10 # seconds for the sample service to listen
readonly PollInterval=0.2
# The players that tools/sample-server lists.
readonly Players="Brookfell (every craft), Tally (a few crafts), Odd Cells (rows a page may get wrong)"

App=$1
SampleServer=$2
WorkDir=$(mktemp -d "${TMPDIR:-/tmp}/tallybrook-demo.XXXXXX")
ServerPid=""
AppPid=""

# shellcheck disable=SC2317 # reached through the trap
stop_process() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# shellcheck disable=SC2317 # reached through the trap
clean_up() {
    Status=$?
    stop_process "$AppPid"
    stop_process "$ServerPid"
    rm -rf "$WorkDir"
    exit "$Status"
}
trap clean_up EXIT
trap 'exit 130' INT TERM

server_listens() { grep -q "^listening on " "$WorkDir/server.log" 2>/dev/null; }

"$SampleServer" "$ServiceEndpoint" >"$WorkDir/server.log" 2>&1 &
ServerPid=$!
Deadline=$(($(date +%s) + ServerStartTimeout))
until server_listens; do
    if ! kill -0 "$ServerPid" 2>/dev/null || [ "$(date +%s)" -ge "$Deadline" ]; then
        echo "run-demo: the sample hiscore service did not start:" >&2
        cat "$WorkDir/server.log" >&2
        exit 1
    fi
    sleep "$PollInterval"
done

echo "Sample hiscore service ready. Try the players $Players; any other name shows an empty table."
# In the background so that a signal to this script is handled at once.
"$App" &
AppPid=$!
Status=0
wait "$AppPid" || Status=$?
AppPid=""
exit "$Status"
