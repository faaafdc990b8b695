#!/bin/bash
# Drives the real tallybrook binary on an Xvfb display inside a private network
# namespace, where tallybrook-sample-server answers on 127.0.0.1:80, and checks
# screenshots of what each lookup leaves on screen.
#
#   lookup-e2e.sh APP SAMPLE_SERVER CHECKER NETNS_ENTER OUTPUT_DIR
#
# Screenshots go to OUTPUT_DIR/e2e-*.png; e2e-lookup-window.png is the window
# after a full lookup, cut to its rounded shape. Exits 77 (skipped) only when
# Xvfb, the X tools or a network namespace are not available here.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

enter_private_network "$0 APP SAMPLE_SERVER CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 SampleServer=$2 Checker=$3 OutputDir=$5
ServerPid="" AppPid=""
make_work_dir lookup-e2e AppPid ServerPid XvfbPid

stop_server() {
    stop_process "$ServerPid"
    ServerPid=""
    echo "sample server stopped"
}

start_private_session "$SampleServer" "$App"
expect_screen start empty

# Unknown first: a page without rows shows the header, a failed connection
# would show nothing.
look_up "$UnknownPlayer"
expect_screen unknown header

look_up "$FullPlayer"
expect_screen lookup "$FullPlayerRows" --crop "$OutputDir/e2e-lookup-window.png"
expect_rejected "$OutputDir/e2e-lookup.png" header
expect_rejected "$OutputDir/e2e-unknown.png" "$FullPlayerRows"

look_up "$UnknownPlayer"
expect_screen unknown-after-rows header

look_up "$FewPlayer"
expect_screen few "$FewPlayerRows"

# From several rows down to the one row that keeps the last header texts.
stop_server
look_up "$FullPlayer"
expect_screen no-service header

click_exit "$AppPid"
AppPid=""
echo "all end-to-end checks passed"
