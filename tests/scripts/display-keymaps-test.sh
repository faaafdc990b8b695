#!/bin/bash
# start_xvfb leaves the system alone: an X server that root starts would write
# the keymaps it compiles into the system's keymap folder, so root's display
# runs as the unprivileged user and the folder keeps its status time. An
# ordinary user's server cannot write there at all: the test then skips.
#
#   display-keymaps-test.sh
set -euo pipefail
ScriptsDir=$(cd "$(dirname "$0")/../../tools/scripts" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$ScriptsDir/common.sh"

[[ $# -eq 0 ]] || fail "usage: $0"
skip_without Xvfb xvfb
skip_without xdotool xdotool
[[ -w $KeymapOutputDir ]] || skip "this user cannot write $KeymapOutputDir, nor can its X server"

XvfbPid=""
make_work_dir display-keymaps XvfbPid
Before=$(stat -c %.9Z "$KeymapOutputDir")
start_xvfb "$ScreenGeometry"
# A key typed makes the server load the keymap of the client's device too.
xdotool key a
stop_process "$XvfbPid"
XvfbPid=""
After=$(stat -c %.9Z "$KeymapOutputDir")
[[ $After == "$Before" ]] ||
    fail "$KeymapOutputDir changed while the display ran (status time $Before, then $After)"
ok "the display left $KeymapOutputDir as it was"
