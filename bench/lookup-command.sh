#!/bin/bash
# bench/lookup-command.sh [BUILD_DIR]: every part of bench_lookup_command (the
# command against the QTableWidget program, the costly pages, the memory of
# many lookups), each in a process of its own, first on the offscreen
# platform, then on a private Xvfb display, in a private network namespace.
# BUILD_DIR defaults to "build" (relative to the repository); it must be built
# for localhost.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=bench-lib.sh
source "$(dirname "$0")/bench-lib.sh"
enter_private_network "$@"
readonly BuildDir
readonly Command=$BuildDir/bench/bench_lookup_command
require_built "$Command"
require_tools Xvfb
readonly Parts=(command costly memory)

make_work_dir lookup-command XvfbPid
use_private_home
unset WAYLAND_DISPLAY QT_SCALE_FACTOR

# Each part on the platform set, its figures on stdout, Qt's chatter in a log.
run_parts() {
    local Part
    for Part in "${Parts[@]}"; do
        "$Command" "$Part" 2>>"$WorkDir/$QT_QPA_PLATFORM.log"
    done
}

echo "== offscreen platform"
export QT_QPA_PLATFORM=offscreen
run_parts
# Its socket in the namespace's abstract space alone, out of every other
# display's way.
start_xvfb "$ScreenGeometry" -dpi 96 -nolisten unix
echo "== Xvfb on $DISPLAY"
export QT_QPA_PLATFORM=xcb
run_parts
