# shellcheck shell=bash disable=SC2034,SC2154 # the scripts set and read these names
# Shared by every test, demo and benchmark script: reporting, skipping, waiting
# and stopping what a script started. A script that calls print_logs or
# start_xvfb sets WorkDir (its own temporary directory) first.
#
# The figures that scripts share with the code (the window's size, colour and
# exit button, the network limits, the sample players) come from the file that
# the build writes (tests/lib), named by TALLYBROOK_SCRIPT_VALUES: a script that
# needs them calls load_script_values.

readonly SkipCode=77 # what ctest counts as skipped
readonly StartTimeout=20 # seconds for a server, a display or a window to come up
readonly LeftoverTimeout=5 # seconds for what a private home's bus started to end after it
# Where an X server writes the keymaps it compiles, when it may (root may);
# elsewhere it uses /tmp.
readonly KeymapOutputDir=/var/lib/xkb
readonly PollInterval=0.2
readonly ScreenGeometry=1024x768x24 # an Xvfb screen, WIDTHxHEIGHTxDEPTH
# The sizes, in pixels, that the window offers its icon at, and the icon theme
# holds it at besides its scalable picture.
readonly IconSizes=(16 24 32 48 64 128 256)

load_script_values() {
    [[ -r "${TALLYBROOK_SCRIPT_VALUES:-}" ]] ||
        fail "TALLYBROOK_SCRIPT_VALUES names no readable file (ctest sets it to the build's script-values.sh)"
    # shellcheck source=/dev/null # written by the build
    source "$TALLYBROOK_SCRIPT_VALUES"
}

skip() {
    echo "SKIPPED: $*"
    exit "$SkipCode"
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

ok() { echo "ok    $*"; }

# Skips unless Tool is on PATH, naming the Debian package that has it.
skip_without() {
    local Tool=$1 Package=$2
    command -v "$Tool" >/dev/null || skip "'$Tool' is not installed (Debian: $Package)"
}

# Fails unless every Program is built (executable).
require_built() {
    local Program
    for Program in "$@"; do
        [[ -x "$Program" ]] || fail "$Program is not built (cmake --build BUILD_DIR)"
    done
}

# Fails unless every Tool is on PATH.
require_tools() {
    local Tool
    for Tool in "$@"; do
        command -v "$Tool" >/dev/null || fail "'$Tool' is not installed"
    done
}

# Waits until the command succeeds, at most Seconds; fails (returns 1) past that.
wait_until() {
    local Seconds=$1
    shift
    local Deadline=$((SECONDS + Seconds))
    until "$@"; do
        ((SECONDS < Deadline)) || return 1
        sleep "$PollInterval"
    done
}

has_ended() { ! kill -0 "$1" 2>/dev/null; }

# Stops the process Pid, if any, and reaps it.
stop_process() {
    local Pid=$1
    [[ -n "$Pid" ]] || return 0
    kill "$Pid" 2>/dev/null || true
    wait "$Pid" 2>/dev/null || true
}

# The last lines of every log in WorkDir, for a failed run.
print_logs() {
    local Log
    for Log in "$WorkDir"/*.log; do
        [[ -s "$Log" ]] || continue
        echo "--- $(basename "$Log")"
        tail -n 20 "$Log"
    done
}

# Makes WorkDir, a temporary directory of the script called Name, and sets the
# traps: INT and TERM end the script (with 130 and 143, the codes a shell gives
# a command those signals killed), and on its way out the processes whose ids
# the variables PidVariable... hold (those still set, in that order) are
# stopped, the script's own function undo_work runs if it defines one (its
# failure fails the script), a failed run prints its logs, and WorkDir goes.
#   make_work_dir NAME [PID_VARIABLE...]
make_work_dir() {
    WorkDir=$(mktemp -d "${TMPDIR:-/tmp}/tallybrook-$1.XXXXXX")
    shift
    PidVariables=("$@")
    trap clean_up_work EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# The EXIT trap that make_work_dir sets; Status defaults to the script's.
# shellcheck disable=SC2317 # reached through the trap
clean_up_work() {
    local Status=${1:-$?} Variable
    for Variable in "${PidVariables[@]}"; do
        stop_process "${!Variable:-}"
    done
    [[ -z "${PrivateHome:-}" ]] || stop_private_home_processes || Status=1
    if declare -F undo_work >/dev/null; then
        undo_work || Status=1
    fi
    ((Status == 0)) || print_logs
    rm -rf "$WorkDir"
    exit "$Status"
}

has_display_number() { [[ -s "$WorkDir/display" ]]; }

# Starts Xvfb with one screen of Geometry (WIDTHxHEIGHTxDEPTH) on the first free
# display number (-displayfd tells it once the server accepts clients), points
# DISPLAY at it and sets XvfbPid. Further arguments go to Xvfb as they are.
# Root's server sees an empty folder of its own, in a mount namespace of its
# own, where the system's keymap folder is: what it compiles never lands in the
# system. (Another user for the server would not do: clients of root could not
# share memory with it.)
start_xvfb() {
    local Geometry=$1 Keymaps=()
    shift
    # shellcheck disable=SC2016 # expanded by the inner shell
    [[ ! -w $KeymapOutputDir ]] ||
        Keymaps=(unshare -m --propagation private sh -c 'mount -t tmpfs -o mode=755 keymaps "$0" &&
            exec "$@"' "$KeymapOutputDir")
    "${Keymaps[@]}" Xvfb -displayfd 3 -screen 0 "$Geometry" -nolisten tcp "$@" \
        3>"$WorkDir/display" >"$WorkDir/xvfb.log" 2>&1 &
    XvfbPid=$!
    wait_until "$StartTimeout" has_display_number || fail "Xvfb did not start"
    DISPLAY=":$(head -n 1 "$WorkDir/display")"
    export DISPLAY
    keep_off_user_session
}

# What the script starts from here reaches no D-Bus session of the user's, and
# so neither their accessibility bus nor their screen reader, which would read
# a test's windows aloud on the user's desktop. The address names a socket in
# WorkDir that is never made: a client finds no bus there, where without any
# address it would look for one, or start one and note it in the home. A
# script that needs a bus starts its own and points the address at it.
keep_off_user_session() {
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WorkDir/no-session-bus"
    unset AT_SPI_BUS_ADDRESS
}

# Starts Server [OPTION...] Endpoint with its output in WorkDir/server.log,
# waits until it says where it listens and sets ServerPid and ServerPort.
#   start_listening_server SERVER ENDPOINT [OPTION...]
start_listening_server() {
    local Server=$1 Endpoint=$2
    "$Server" "${@:3}" "$Endpoint" >"$WorkDir/server.log" 2>&1 &
    ServerPid=$!
    wait_until "$StartTimeout" server_listens_or_ended "$ServerPid"
    server_listens || fail "$(basename "$Server") did not start: $(head -n 5 "$WorkDir/server.log")"
    ServerPort=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$WorkDir/server.log")
    echo "$(basename "$Server"): $(head -n 1 "$WorkDir/server.log")"
}
server_listens() { grep -q "^listening on " "$WorkDir/server.log" 2>/dev/null; }
server_listens_or_ended() { server_listens || has_ended "$1"; }

# Gives everything the script starts from here on a home of its own in
# WorkDir: HOME, the XDG base directories and XDG_RUNTIME_DIR. A window
# manager, a D-Bus session and what the bus starts on demand (dconf, xfconf)
# then keep their settings, caches, sessions and sockets there, never in the
# user's own home, and they go with WorkDir. On the way out clean_up_work
# fails the script if a process of that home outlives it.
use_private_home() {
    PrivateHome="$WorkDir/home"
    export HOME="$PrivateHome" XDG_CONFIG_HOME="$PrivateHome/.config" \
        XDG_CACHE_HOME="$PrivateHome/.cache" XDG_DATA_HOME="$PrivateHome/.local/share" \
        XDG_STATE_HOME="$PrivateHome/.local/state" XDG_RUNTIME_DIR="$WorkDir/runtime"
    mkdir -m 700 "$PrivateHome" "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
}

# The ids of the processes, other than this script, that run with the private
# home, one a line (none once everything the script started has ended).
private_home_processes() {
    local Pid
    grep -lzxF "HOME=$PrivateHome" /proc/[0-9]*/environ 2>/dev/null >"$WorkDir/home-processes" || true
    while IFS=/ read -r _ _ Pid _; do
        [[ $Pid == "$$" ]] || ! kill -0 "$Pid" 2>/dev/null || echo "$Pid"
    done <"$WorkDir/home-processes"
}
no_private_home_processes() { [[ -z "$(private_home_processes)" ]]; }

# Waits for the processes of the private home to end, then stops those still
# there; fails (returns 1), naming them, if any was left.
# shellcheck disable=SC2317 # reached through the trap
stop_private_home_processes() {
    wait_until "$LeftoverTimeout" no_private_home_processes && return 0
    local Pid Leftovers=()
    for Pid in $(private_home_processes); do
        Leftovers+=("$Pid:$(tr '\0' ' ' <"/proc/$Pid/cmdline" 2>/dev/null)")
        kill -KILL "$Pid" 2>/dev/null || true
    done
    # A killed process is gone only once the system has run it to its end,
    # which on a loaded machine comes some time after the kill.
    wait_until "$LeftoverTimeout" no_private_home_processes || true
    echo "FAILED: still running ${LeftoverTimeout}s after the script: ${Leftovers[*]}" >&2
    return 1
}
