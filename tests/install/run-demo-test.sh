#!/bin/bash
# `make run` refuses a build folder configured for another hiscore host than
# localhost, before it needs a display, and names a way out; it takes a build
# for localhost past that check.
#
#   run-demo-test.sh RUN_DEMO APP SAMPLE_SERVER
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 3 ]] || fail "usage: $0 RUN_DEMO APP SAMPLE_SERVER"
readonly RunDemo=$1 App=$2 SampleServer=$3
readonly NoDisplayNote="run-demo: no display"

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
