# shellcheck shell=bash disable=SC2034,SC2154 # the drivers set and read these names
# Shared by the end-to-end drivers: starting Xvfb, finding and driving the
# window, and checking screenshots. A driver sets WorkDir (its own temporary
# directory), OutputDir and Checker before it calls these.

# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/scripts/common.sh"

readonly ScreenTimeout=15 # seconds for a lookup's result to show on screen
readonly ExitTimeout=10 # seconds for the tool to end after its exit button
readonly TypeDelayMs=30
readonly ScreenDpi=96
load_script_values
# Where the sample service listens inside a namespace; the tool looks up localhost.
readonly ServiceEndpoint=127.0.0.1:$ServicePort
# The tools a driver needs, each with the Debian package that has it.
skip_without_tools() {
    PATH="$PATH:/usr/sbin:/sbin"
    skip_without Xvfb xvfb
    skip_without xdotool xdotool
    skip_without import imagemagick
    skip_without unshare util-linux
    skip_without ip iproute2
    skip_without timeout coreutils
}

# The tools that start an X display (start_display screenshots it), drive the
# pointer and read windows' properties.
skip_without_x_tools() {
    skip_without Xvfb xvfb
    skip_without xdotool xdotool
    skip_without import imagemagick
    skip_without xprop x11-utils
}

skip_without_namespace() {
    local Enter=$1 Reason
    if ! Reason=$("$Enter" --probe 2>&1); then
        skip "cannot make a private network namespace here: ${Reason:-unshare failed}"
    fi
}

# Starts Xvfb on the first free display number (-displayfd tells it once the
# server accepts clients), points DISPLAY at it and sets XvfbPid. Its screen is
# DisplayGeometry (WIDTHxHEIGHTxDEPTH) where that is set, else ScreenGeometry.
# Arguments go to Xvfb as they are.
start_display() {
    start_xvfb "${DisplayGeometry:-$ScreenGeometry}" -dpi "$ScreenDpi" "$@"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
    echo "Xvfb on display $DISPLAY"
    import -window root "$WorkDir/bare.png"
}

# Waits for the tool's visible window (the only one on this display), focuses
# it and sets WindowId, X, Y, WIDTH, HEIGHT and WindowRect. The window is found
# by its class, which the application's name gives; its title is not shown.
find_window() {
    WindowId=$(timeout "$StartTimeout" \
        xdotool search --sync --onlyvisible --class '^tallybrook$' | head -n 1) || true
    [[ -n "$WindowId" ]] || fail "no visible window of class tallybrook within ${StartTimeout}s"
    read_window_geometry "$WindowId"
    WindowRect="$X,$Y,$WIDTH,$HEIGHT"
    echo "window $WindowId at $WindowRect"
    xdotool windowfocus --sync "$WindowId"
}

# Sets X, Y, WIDTH and HEIGHT from xdotool's KEY=NUMBER lines for Window; any
# other line, or a missing or non-numeric value, fails.
read_window_geometry() {
    local Key Value
    X="" Y="" WIDTH="" HEIGHT=""
    while IFS='=' read -r Key Value; do
        [[ $Value =~ ^-?[0-9]+$ ]] || fail "xdotool gave the window geometry line '$Key=$Value'"
        case $Key in
        X) X=$Value ;;
        Y) Y=$Value ;;
        WIDTH) WIDTH=$Value ;;
        HEIGHT) HEIGHT=$Value ;;
        WINDOW | SCREEN) ;;
        *) fail "xdotool gave the window geometry line '$Key=$Value'" ;;
        esac
    done < <(xdotool getwindowgeometry --shell "$1")
    [[ -n $X && -n $Y && -n $WIDTH && -n $HEIGHT ]] || fail "xdotool gave no geometry for window $1"
}

# Inside the namespace: starts an Xvfb display that only its abstract socket
# reaches (no socket file under /tmp/.X11-unix that a display outside could be
# confused with), Server (with its OPTIONs) on ServiceEndpoint and App on that
# display, sets ServerPid and AppPid, and finds App's window.
#   start_private_session SERVER APP [OPTION...]
start_private_session() {
    mkdir -p "$OutputDir"
    start_display -nolisten unix
    start_listening_server "$1" "$ServiceEndpoint" "${@:3}"
    "$2" >"$WorkDir/app.log" 2>&1 &
    AppPid=$!
    find_window
}

# Milliseconds of the wall clock, and the requests tallybrook-drip-server has
# counted in WorkDir/server.log.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
drip_requests() { grep -c "^dripping" "$WorkDir/server.log" || true; }
first_request_seen() { (($(drip_requests) >= 1)); }

# Presses button 1 at X,Y, moves the pointer by DX,DY in Steps equal steps a
# poll interval apart, and lets go.
#   drag_pointer X Y DX DY STEPS
drag_pointer() {
    local FromX=$1 FromY=$2 ByX=$3 ByY=$4 Steps=$5 Step
    xdotool mousemove --sync "$FromX" "$FromY" mousedown 1
    for ((Step = 1; Step <= Steps; ++Step)); do
        sleep "$PollInterval"
        xdotool mousemove --sync $((FromX + ByX * Step / Steps)) $((FromY + ByY * Step / Steps))
    done
    sleep "$PollInterval"
    xdotool mouseup 1
}

# Whether the window (WindowId) now lies DX,DY from BeforeX,BeforeY, its place
# read into X and Y: what wait_until waits for after a drag.
#   moved_by DX DY
moved_by() {
    read_window_geometry "$WindowId"
    ((X - BeforeX == $1 && Y - BeforeY == $2))
}

look_up() {
    echo "== look up '$1'"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay "$TypeDelayMs" -- "$1"
    xdotool key Return
}

# Screenshots the screen until the checker accepts it (further checker options
# may follow Expect), at most ScreenWait seconds (default ScreenTimeout), into
# OutputDir/e2e-NAME.png. Every step of a driver changes what the grid shows,
# so a pass cannot come from the state before the step.
expect_screen() {
    local Name=$1 Expect=$2
    shift 2
    local Shot="$OutputDir/e2e-$Name.png" Deadline=$((SECONDS + ${ScreenWait:-$ScreenTimeout}))
    local Status
    while true; do
        import -window root "$Shot"
        Status=0
        "$Checker" --shot "$Shot" --bare-screen "$WorkDir/bare.png" --window "$WindowRect" \
            --expect "$Expect" "$@" >"$WorkDir/check.txt" || Status=$?
        ((Status == 0 || Status == 1)) || fail "the checker could not read $Shot"
        if ((Status == 0)); then
            cat "$WorkDir/check.txt"
            echo "screen '$Name' as expected ($Shot)"
            return
        fi
        ((SECONDS < Deadline)) || break
        sleep "$PollInterval"
    done
    cat "$WorkDir/check.txt"
    fail "screen '$Name' is not what '$Expect' should show ($Shot)"
}

# The checker must reject a screenshot that does not show what it is told
# (further checker options may follow Expect).
expect_rejected() {
    local Shot=$1 Expect=$2
    shift 2
    if "$Checker" --shot "$Shot" --bare-screen "$WorkDir/bare.png" --window "$WindowRect" \
        --expect "$Expect" "$@" >"$WorkDir/check.txt"; then
        cat "$WorkDir/check.txt"
        fail "the checker accepted $Shot as '$Expect'"
    fi
    echo "ok    the checker rejects $(basename "$Shot") as '$Expect':" \
        "$(grep -c '^FAIL' "$WorkDir/check.txt") failed checks"
}

# The grid's part of a screenshot, cut out to Out.
crop_grid() {
    local Shot=$1 Out=$2
    convert "$Shot" -crop "${GridWidth}x${GridHeight}+$((X + GridLeft))+$((Y + GridTop))" \
        +repage "$Out"
}

# Number of pixels in which the grids of two screenshots differ.
grid_difference() {
    crop_grid "$1" "$WorkDir/grid-a.png"
    crop_grid "$2" "$WorkDir/grid-b.png"
    compare -metric AE "$WorkDir/grid-a.png" "$WorkDir/grid-b.png" null: 2>&1 || true
}

# Checks the three programs given first and the tools, then runs the calling
# script again inside a private network namespace (through NETNS_ENTER, the
# fourth argument) with --inside before its arguments; returns only there.
#   enter_private_network USAGE "$@"
enter_private_network() {
    local Usage=$1
    shift
    [[ "${1:-}" != --inside ]] || return 0
    [[ $# -eq 5 ]] || fail "usage: $Usage"
    require_built "$1" "$2" "$3"
    skip_without_tools
    skip_without_namespace "$4"
    exec "$4" bash "$0" --inside "$@"
}

# Clicks the exit button and waits for the process Pid (the tool or what runs
# it) to end with exit code 0.
click_exit() {
    local Pid=$1 Status=0
    echo "== click the exit button"
    xdotool mousemove --sync $((X + ExitButtonX)) $((Y + ExitButtonY)) click 1
    wait_until "$ExitTimeout" has_ended "$Pid" || fail "still running ${ExitTimeout}s after exit"
    wait "$Pid" || Status=$?
    ((Status == 0)) || fail "ended with exit code $Status"
    echo "ok    ended with exit code 0"
}
