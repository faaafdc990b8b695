#!/bin/sh
# `make run`: shows a real lookup without any network. The sample hiscore
# service and the tool run together in a private network namespace, so the
# tool's connection to localhost:80 reaches the sample service and nothing
# else, while the window opens on the user's display.
#
#   run-demo.sh [BUILD_DIR]           check, then run the demo
#   run-demo.sh --check [BUILD_DIR]   only check, before anything is built
#
# It refuses a build whose lookups go to another host than this machine's own
# (inside the namespace only the sample service answers), and a session
# without a display or a private network namespace. --check makes the same
# checks in seconds, so that `make run` says why it cannot run before it
# installs or builds anything; a folder not configured yet passes the host
# check there.
set -eu

Mode=run
if [ "${1:-}" = "--check" ]; then
    Mode=check
    shift
fi
BuildDir="${1:-build}"
ScriptDir=$(cd "$(dirname "$0")" && pwd)
App="$BuildDir/src/window/app/tallybrook"
SampleServer="$BuildDir/tools/sample-server/tallybrook-sample-server"

if [ "$Mode" = run ]; then
    for Program in "$App" "$SampleServer"; do
        if [ ! -x "$Program" ]; then
            echo "run-demo: $Program is missing; build first (make build)." >&2
            exit 1
        fi
    done
fi

Host=$(sed -n 's/^TALLYBROOK_HISCORES_HOST:[A-Z]*=//p' "$BuildDir/CMakeCache.txt" 2>/dev/null || true)
if [ "$Mode" = check ] && [ -z "$Host" ]; then
    Host=localhost
fi
case "$Host" in
localhost | 127.0.0.1) ;;
*)
    cat >&2 <<MESSAGE
run-demo: $BuildDir is built to look players up on "${Host:-an unknown host}", but the demo's
  sample service answers on localhost only, so every lookup would show an empty
  window. Give the demo a build folder of its own:
    make run BUILD_DIR=build-demo
  or start that build's tool directly: $App
MESSAGE
    exit 1
    ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MESSAGE
run-demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set). Run it from a
  desktop session, or without one on a virtual display (Debian: xvfb):
    xvfb-run -a make run
MESSAGE
    exit 1
fi

# A private network namespace has its own abstract unix sockets and its own
# loopback, so an X display is reachable from inside only through its socket
# file under /tmp/.X11-unix. Wayland's socket is a file anyway.
if [ -z "${WAYLAND_DISPLAY:-}" ]; then
    case "$DISPLAY" in
    :* | unix:*)
        Number=${DISPLAY#*:}
        Number=${Number%%.*}
        if [ ! -S "/tmp/.X11-unix/X$Number" ]; then
            echo "run-demo: the X server of DISPLAY=$DISPLAY has no socket /tmp/.X11-unix/X$Number," \
                "the only way to it from a private network namespace." >&2
            exit 1
        fi
        ;;
    *)
        echo "run-demo: DISPLAY=$DISPLAY is reached over the network (as with ssh -X), which a" \
            "private network namespace cannot see; run it on the machine's own display." >&2
        exit 1
        ;;
    esac
fi

if ! Reason=$("$ScriptDir/netns-enter.sh" --probe 2>&1); then
    cat >&2 <<MESSAGE
run-demo: cannot make a private network namespace here (${Reason:-unshare failed}).
  As a normal user this needs unprivileged user namespaces, which some systems
  switch off (sysctl kernel.unprivileged_userns_clone, or on Ubuntu
  kernel.apparmor_restrict_unprivileged_userns); root needs none.
  To use a real hiscore service instead, build for its host and start the tool
  directly:
    cmake -S . -B $BuildDir -G Ninja -DTALLYBROOK_HISCORES_HOST=hiscores.example.net
    cmake --build $BuildDir && $App
MESSAGE
    exit 1
fi

[ "$Mode" = run ] || exit 0
exec "$ScriptDir/netns-enter.sh" "$ScriptDir/demo-session.sh" "$App" "$SampleServer"
