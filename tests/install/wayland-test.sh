#!/bin/bash
# Runs the binary under the Weston compositor.
#
#   wayland-test.sh --starts APP ENTRY
#       headless Weston: the window comes up, names itself by the desktop entry
#       ENTRY (its app id is the entry's file name without ".desktop"), and the
#       binary runs WaylandRunSeconds without any output but the protocol trace
#   wayland-test.sh --drags APP
#       Weston nested in an Xvfb display, so that xdotool's pointer reaches it:
#       dragging the window's surface moves the window by as much
#
# Exits 77 (skipped) when Weston or, for --drags, the X tools are missing.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ ( $# -eq 3 && $1 == --starts ) || ( $# -eq 2 && $1 == --drags ) ]] ||
    fail "usage: $0 --starts APP ENTRY | --drags APP"
readonly Mode=$1 App=$2 Entry=${3:-}
readonly WaylandRunSeconds=2
readonly OutputWidth=1000
readonly OutputHeight=1000
# The Xvfb screen is larger than the output, so the pointer can leave it.
readonly ScreenMargin=100
load_script_values
# The painted region leaves out the right column and the bottom row.
readonly TForm1Size=$((WindowWidth - 1))x$((WindowHeight - 1))
# Where the drag presses, from the window's top-left: its bare surface.
readonly PressX=4
readonly PressY=300
readonly DragSteps=10
readonly DragStepX=6
readonly DragStepY=4
readonly StepDelay=0.05
readonly SettleDelay=0.3

skip_without weston weston
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
    skip "the Qt Wayland platform plugin is not installed (Debian: qt6-wayland)"
if [[ $Mode == --drags ]]; then
    skip_without Xvfb xvfb
    skip_without xdotool xdotool
    skip_without import imagemagick
fi

AppPid=""
# The processes go first, so that nothing outlives a run whose output is cut.
make_work_dir wayland AppPid WestonPid XvfbPid

# Weston and the window keep their sockets, settings and caches in a home of
# this run's own, apart from the user's session.
use_private_home
keep_off_user_session
readonly Runtime="$XDG_RUNTIME_DIR" Socket=wayland-tallybrook
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

has_socket() { [[ -S "$Runtime/$Socket" ]]; }

# Without the panel and its launchers nothing but the window takes a click.
write_weston_config() {
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' \
        >"$WorkDir/weston.ini"
}

start_weston() {
    local Backend=$1
    shift
    write_weston_config
    weston --config="$WorkDir/weston.ini" --backend="$Backend" --socket="$Socket" "$@" \
        >"$WorkDir/weston.log" 2>&1 &
    # shellcheck disable=SC2034 # stopped by clean_up_work
    WestonPid=$!
    wait_until "$StartTimeout" has_socket || fail "weston did not open its socket"
    ok "weston ($Backend) is up"
}

# Extra NAME=VALUE settings for the binary's environment may follow.
start_app() {
    env -u DISPLAY WAYLAND_DISPLAY="$Socket" QT_QPA_PLATFORM=wayland "$@" "$App" \
        >"$WorkDir/app.log" 2>&1 &
    AppPid=$!
}

# The window's bounding box on the Xvfb screen, as WIDTHxHEIGHT+X+Y: where the
# screen has the window's colour.
window_box() {
    import -window root "$WorkDir/screen.png"
    convert "$WorkDir/screen.png" -crop "${OutputWidth}x$OutputHeight+0+0" +repage \
        -fill black +opaque "$WindowColour" -fill white -opaque "$WindowColour" -format '%@' info: \
        2>/dev/null
}
window_shown() { [[ "$(window_box)" == "${TForm1Size}+"* ]]; }

# The lines of the client's protocol trace (WAYLAND_DEBUG=1), such as
# "[1234.567]  -> xdg_toplevel@15.set_app_id("...")".
readonly TraceLine='^\[ *[0-9]+\.[0-9]+\] '

if [[ $Mode == --starts ]]; then
    [[ -s "$Entry" ]] || fail "no desktop entry $Entry"
    unset DISPLAY
    start_weston headless-backend.so
    start_app WAYLAND_DEBUG=1
    sleep "$WaylandRunSeconds"
    has_ended "$AppPid" && fail "tallybrook ended within ${WaylandRunSeconds}s"
    Words=$(grep -vE "$TraceLine" "$WorkDir/app.log" || true)
    [[ -z "$Words" ]] || fail "tallybrook wrote: $(head -n 5 <<<"$Words")"
    ok "tallybrook runs ${WaylandRunSeconds}s on Wayland without a word"
    AppIds=$(sed -n 's/.*-> xdg_toplevel@[0-9]*\.set_app_id("\(.*\)")$/\1/p' "$WorkDir/app.log")
    expect_equal "the window's app id" "$AppIds" "$(basename "$Entry" .desktop)"
    exit 0
fi

start_xvfb "$((OutputWidth + ScreenMargin))x$((OutputHeight + ScreenMargin))x24"
start_weston x11-backend.so --use-pixman --width="$OutputWidth" --height="$OutputHeight"
start_app
wait_until "$StartTimeout" window_shown || fail "no ${TForm1Size} window shows: $(window_box)"
Before=$(window_box)
IFS='x+' read -r _ _ Left Top <<<"$Before"
ok "window at $Before"
# The compositor shows the rounded region only: the corner pixel of the box is
# the background, the pixels two in from it along the edge are the window's.
pixel() { convert "$WorkDir/screen.png" -format "#%[hex:p{$1,$2}]" info:; }
[[ "$(pixel "$Left" "$Top")" != "$WindowColour" ]] || fail "the top-left corner is not cut"
[[ "$(pixel "$((Left + 2))" "$Top")" == "$WindowColour" ]] || fail "the top edge is not the window's"
ok "the corners are cut"

X=$((Left + PressX)) Y=$((Top + PressY))
# The compositor follows the pointer only once it has entered its window.
xdotool mousemove "$((OutputWidth + 1))" "$((OutputHeight + 1))"
sleep "$SettleDelay"
xdotool mousemove "$X" "$Y"
sleep "$SettleDelay"
xdotool mousemove "$((X + 1))" "$((Y + 1))"
sleep "$SettleDelay"
xdotool mousedown 1
sleep "$SettleDelay"
for ((Step = 1; Step <= DragSteps; ++Step)); do
    xdotool mousemove "$((X + 1 + Step * DragStepX))" "$((Y + 1 + Step * DragStepY))"
    sleep "$StepDelay"
done
sleep "$SettleDelay"
xdotool mouseup 1
readonly Expected="${TForm1Size}+$((Left + DragSteps * DragStepX))+$((Top + DragSteps * DragStepY))"
is_at_expected_place() { [[ "$(window_box)" == "$Expected" ]]; }
wait_until "$StartTimeout" is_at_expected_place ||
    fail "after the drag the window is at $(window_box), not $Expected"
ok "dragging its surface moved the window to $Expected"
has_ended "$AppPid" && fail "tallybrook ended"
[[ ! -s "$WorkDir/app.log" ]] || fail "tallybrook wrote: $(head -n 5 "$WorkDir/app.log")"
ok "tallybrook ran without a word"
