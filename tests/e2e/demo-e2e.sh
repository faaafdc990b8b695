#!/bin/bash
# Runs `make run`'s demo script against an Xvfb display standing in for the
# user's, started outside the demo's network namespace, so the window has to
# reach the display through its socket file. Checks a real lookup, that the
# sample service is not visible outside the namespace, and that the exit button
# ends the demo with code 0 and takes the service down with it.
#
#   demo-e2e.sh RUN_DEMO BUILD_DIR CHECKER NETNS_ENTER SAMPLE_SERVER
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

[[ $# -eq 5 ]] || fail "usage: $0 RUN_DEMO BUILD_DIR CHECKER NETNS_ENTER SAMPLE_SERVER"
readonly RunDemo=$1 BuildDir=$2 Checker=$3 NetnsEnter=$4 SampleServer=$5
readonly OutputDir=$BuildDir

echo "== without a display"
NoDisplayStatus=0
NoDisplayOutput=$(env -u DISPLAY -u WAYLAND_DISPLAY "$RunDemo" "$BuildDir" 2>&1) || NoDisplayStatus=$?
echo "$NoDisplayOutput"
((NoDisplayStatus != 0)) || fail "the demo ran without a display"
[[ $NoDisplayOutput == "run-demo: no display"* && $NoDisplayOutput == *"xvfb-run -a make run"* ]] ||
    fail "want a note that there is no display, naming xvfb-run -a make run"
echo "ok    exit code $NoDisplayStatus, the missing display named with a way without one"

skip_without_tools
skip_without_namespace "$NetnsEnter"

DemoPid=""
make_work_dir demo-e2e DemoPid XvfbPid

port_open_here() { (exec 3<>"/dev/tcp/127.0.0.1/$ServicePort") 2>/dev/null; }
demo_ready() { grep -q "Try the players" "$WorkDir/demo.log"; }

# The sample servers that the demo (process DemoPid) started.
demo_servers() {
    local Binary Process Stat
    Binary=$(readlink -f "$SampleServer")
    for Process in /proc/[0-9]*; do
        [[ $(readlink "$Process/exe" 2>/dev/null) == "$Binary" ]] || continue
        Stat=$(cat "$Process/stat" 2>/dev/null) || continue
        Stat=${Stat##*) } # the fields after the command name; the parent is the second
        read -r _ Parent _ <<<"$Stat"
        ((Parent == DemoPid)) && echo "${Process#/proc/}"
    done
    return 0
}

# As a desktop's X server does: the abstract socket, which the demo's namespace
# cannot see, and the socket file, which it can.
start_display -listen unix
PortOpenBefore=no
port_open_here && PortOpenBefore=yes

"$RunDemo" "$BuildDir" >"$WorkDir/demo.log" 2>&1 &
DemoPid=$!
wait_until "$StartTimeout" demo_ready || fail "the demo did not say which players to try"
grep "Try the players" "$WorkDir/demo.log"
find_window
DemoServers=$(demo_servers)
[[ -n "$DemoServers" ]] || fail "no sample server runs under the demo"
echo "ok    the demo runs the sample server (process $DemoServers)"

PortOpenDuring=no
port_open_here && PortOpenDuring=yes
[[ $PortOpenDuring == "$PortOpenBefore" ]] ||
    fail "127.0.0.1:$ServicePort outside the namespace changed from $PortOpenBefore to $PortOpenDuring"
echo "ok    127.0.0.1:$ServicePort outside the namespace: open=$PortOpenDuring, as before the demo"

look_up "$FullPlayer"
expect_screen demo-lookup "$FullPlayerRows"

click_exit "$DemoPid"
DemoPid=""
for Server in $DemoServers; do
    [[ ! -e /proc/$Server ]] || fail "the sample server (process $Server) outlived the demo"
done
echo "ok    the sample server ended with the demo"
echo "all demo checks passed"
