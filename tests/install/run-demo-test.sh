#!/bin/bash
# `make run` refuses a build folder configured for another hiscore host than
# localhost, before it needs a display, and names a way out; it takes a build
# for localhost past that check. Without a display `make run` says so, naming
# a way without one, before it installs, configures or builds anything.
#
#   run-demo-test.sh SOURCE_DIR RUN_DEMO APP SAMPLE_SERVER
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 4 ]] || fail "usage: $0 SOURCE_DIR RUN_DEMO APP SAMPLE_SERVER"
readonly SourceDir=$1 RunDemo=$2 App=$3 SampleServer=$4
readonly NoDisplayNote="run-demo: no display"
readonly VirtualDisplayWay="xvfb-run -a make run"

make_work_dir run

# A build folder configured for Host, holding the real programs.
make_build() {
    local Build="$WorkDir/$1" Host=$2
    mkdir -p "$Build/src/window/app" "$Build/tools/sample-server"
    ln -s "$App" "$Build/src/window/app/tallybrook"
    ln -s "$SampleServer" "$Build/tools/sample-server/tallybrook-sample-server"
    printf 'TALLYBROOK_HISCORES_HOST:STRING=%s\n' "$Host" >"$Build/CMakeCache.txt"
}

# Runs the demo on Build without a display; its error output goes to Log.
run_demo() {
    env -u DISPLAY -u WAYLAND_DISPLAY "$RunDemo" "$WorkDir/$1" 2>"$WorkDir/$1.log" >/dev/null
}

make_build real hiscores.example.net
if run_demo real; then
    fail "run-demo ran a build for hiscores.example.net"
fi
grep -q '"hiscores.example.net"' "$WorkDir/real.log" || fail "the refusal names no host: $(cat "$WorkDir/real.log")"
grep -q 'make run BUILD_DIR=' "$WorkDir/real.log" || fail "the refusal names no way out"
grep -q "$NoDisplayNote" "$WorkDir/real.log" && fail "the host was not checked first"
ok "a build for another host is refused: $(head -n 1 "$WorkDir/real.log")"

make_build local localhost
if run_demo local; then
    fail "run-demo ran without a display"
fi
grep -q "$NoDisplayNote" "$WorkDir/local.log" ||
    fail "a build for localhost was refused: $(cat "$WorkDir/local.log")"
ok "a build for localhost passes the host check"

# `make run` itself, on a folder that does not exist yet.
skip_without make make
readonly Fresh="$WorkDir/fresh"
Start=$SECONDS
if DISPLAY="" WAYLAND_DISPLAY="" plain_make -s -C "$SourceDir" run BUILD_DIR="$Fresh" \
    >"$WorkDir/make-run.log" 2>&1; then
    fail "make run ran without a display"
fi
grep -qF "$VirtualDisplayWay" "$WorkDir/make-run.log" ||
    fail "make run without a display names no way without one: $(cat "$WorkDir/make-run.log")"
[[ ! -e "$Fresh" ]] || fail "make run configured or built before it found no display"
ok "without a display make run answers in $((SECONDS - Start)) s, naming '$VirtualDisplayWay', before it builds"
