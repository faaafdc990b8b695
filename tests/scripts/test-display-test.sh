#!/bin/bash
# A display that start_xvfb starts for a test is apart from the user's desktop
# and the system:
# - what runs on it finds no session bus, even while the user's own bus runs
#   and the caller's environment names it, so the user's screen reader never
#   hears of a test's window;
# - root's server writes none of the keymaps it compiles into the system's
#   keymap folder, whose status time stays as it was (an ordinary user's
#   server cannot write there at all, so for them that check is moot).
#
#   test-display-test.sh
# shellcheck disable=SC2034 # make_work_dir stops the processes named by the Pid variables
set -euo pipefail
ScriptsDir=$(cd "$(dirname "$0")/../../tools/scripts" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$ScriptsDir/common.sh"

[[ $# -eq 0 ]] || fail "usage: $0"
skip_without Xvfb xvfb
skip_without xdotool xdotool
skip_without dbus-daemon dbus
skip_without dbus-send dbus-bin

XvfbPid="" UserBusPid=""
make_work_dir test-display XvfbPid UserBusPid

# The user's session bus, named by the caller's environment.
has_bus_address() { [[ -s "$WorkDir/user-bus" ]]; }
dbus-daemon --session --nofork --print-address=3 3>"$WorkDir/user-bus" >"$WorkDir/user-bus.log" 2>&1 &
UserBusPid=$!
wait_until "$StartTimeout" has_bus_address || fail "the stand-in user's bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WorkDir/user-bus")
export DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
session_bus_answers() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId >/dev/null 2>&1
}
session_bus_answers || fail "the stand-in user's bus does not answer"

KeymapsBefore=$(stat -c %.9Z "$KeymapOutputDir" 2>/dev/null || echo none)
start_xvfb "$ScreenGeometry"
# A key typed makes the server load the keymap of the client's device too.
xdotool key a
if session_bus_answers; then
    fail "a client of the test's display reaches the user's session bus"
fi
[[ -z "${AT_SPI_BUS_ADDRESS+set}" ]] || fail "the user's accessibility bus is still named"
ok "a client of the test's display finds no session bus of the user's"

stop_process "$XvfbPid"
XvfbPid=""
if [[ ! -w $KeymapOutputDir ]]; then
    echo "this user cannot write $KeymapOutputDir, nor can its X server: no keymap check"
    exit 0
fi
KeymapsAfter=$(stat -c %.9Z "$KeymapOutputDir")
[[ $KeymapsAfter == "$KeymapsBefore" ]] ||
    fail "$KeymapOutputDir changed while the display ran (status time $KeymapsBefore, then $KeymapsAfter)"
ok "the display left $KeymapOutputDir as it was"
