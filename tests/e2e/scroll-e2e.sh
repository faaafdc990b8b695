#!/bin/bash
# Drives the real tallybrook binary on an Xvfb display inside a private network
# namespace, where tallybrook-sample-server answers on 127.0.0.1:80: after a
# lookup with more rows than the grid shows at once, one wheel step over the
# grid changes what it shows, more steps bring the last rows into view and
# back, and typing still goes to the name box.
#
#   scroll-e2e.sh APP SAMPLE_SERVER CHECKER NETNS_ENTER OUTPUT_DIR
#
# Screenshots go to OUTPUT_DIR/e2e-scroll-*.png. Exits 77 (skipped) only when
# Xvfb, the X tools or a network namespace are not available here.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

enter_private_network "$0 APP SAMPLE_SERVER CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 SampleServer=$2 Checker=$3 OutputDir=$5
# More wheel steps than rows: the current cell stops at the last row.
readonly WheelSteps=$((FullPlayerRows + 6))
readonly WheelDelayMs=20
readonly WheelDown=5 WheelUp=4
ServerPid="" AppPid=""
make_work_dir scroll-e2e AppPid ServerPid XvfbPid

turn_wheel() {
    local Button=$1
    echo "== turn the wheel over the grid ($WheelSteps steps, button $Button)"
    xdotool mousemove --sync $((X + GridCentreX)) $((Y + GridCentreY))
    xdotool click --repeat "$WheelSteps" --delay "$WheelDelayMs" "$Button"
}

start_private_session "$SampleServer" "$App"
expect_screen scroll-start empty

look_up "$FullPlayer"
expect_screen scroll-top "$FullPlayerRows"

echo "== one wheel step down over the grid"
xdotool mousemove --sync $((X + GridCentreX)) $((Y + GridCentreY))
xdotool click "$WheelDown"
# The step shows other rows, which the screenshots show within the screen wait.
Deadline=$((SECONDS + ScreenTimeout))
while true; do
    import -window root "$OutputDir/e2e-scroll-one-step.png"
    Difference=$(grid_difference "$OutputDir/e2e-scroll-top.png" "$OutputDir/e2e-scroll-one-step.png")
    [[ "$Difference" =~ ^[0-9]+$ ]] || fail "compare gave '$Difference' for the one-step screenshot"
    ((Difference == 0 && SECONDS < Deadline)) || break
    sleep "$PollInterval"
done
((Difference > 0)) || fail "one wheel step left the grid's pixels as they were"
ok "one wheel step changed $Difference of the grid's pixels"

turn_wheel "$WheelDown"
expect_screen scroll-end "scrolled:$FullPlayerRows"
expect_rejected "$OutputDir/e2e-scroll-end.png" "$FullPlayerRows"
expect_rejected "$OutputDir/e2e-scroll-top.png" "scrolled:$FullPlayerRows"

echo "== type a letter"
xdotool type --delay "$TypeDelayMs" -- x
expect_screen scroll-typed "scrolled:$FullPlayerRows" \
    --name-grown-since "$OutputDir/e2e-scroll-end.png"

turn_wheel "$WheelUp"
expect_screen scroll-back "$FullPlayerRows"

click_exit "$AppPid"
AppPid=""
echo "all end-to-end checks passed"
