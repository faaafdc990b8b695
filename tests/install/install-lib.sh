# shellcheck shell=bash disable=SC2034,SC2154 # the drivers set and read these names
# Shared by the install checks: what an installed Tallybrook consists of, and
# starting the installed binary. A driver sets WorkDir (its own temporary
# directory) and AppId before it calls these, and ManualSuffix=.gz for a
# package, whose manual page is compressed.

# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/scripts/common.sh"

readonly RunSeconds=1 # how long the started binary must stay up
readonly ExitTimeout=5 # seconds for it to end once told to

# The files of an installation, relative to its prefix (such as ROOT/usr).
installed_files() {
    echo "bin/tallybrook"
    echo "share/man/man1/tallybrook.1${ManualSuffix:-}"
    echo "share/doc/tallybrook/copyright"
    echo "share/doc/tallybrook/changelog.gz"
    echo "share/applications/$AppId.desktop"
    local Size
    for Size in "${IconSizes[@]}"; do
        echo "share/icons/hicolor/${Size}x$Size/apps/$AppId.png"
    done
    echo "share/icons/hicolor/scalable/apps/$AppId.svg"
    echo "share/metainfo/$AppId.metainfo.xml"
}

check_installed_files() {
    local Under=$1 File
    while read -r File; do
        [[ -s "$Under/$File" ]] || fail "$File is not installed under $Under"
    done < <(installed_files)
    [[ -x "$Under/bin/tallybrook" ]] || fail "bin/tallybrook is not executable"
    ok "all $(installed_files | wc -l) files installed"
}

# The value of Key in the [Desktop Entry] group of EntryFile.
desktop_value() {
    local EntryFile=$1 Key=$2
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$Key"'=//p}' "$EntryFile"
}

expect_equal() {
    local What=$1 Actual=$2 Expected=$3
    [[ "$Actual" == "$Expected" ]] || fail "$What is '$Actual', not '$Expected'"
    ok "$What is '$Expected'"
}

# Program answers --help and --version on its standard output without a display.
expect_answers() {
    local Program=$1 Expected=$2 Answer
    Answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$Program" --version) ||
        fail "$Program --version failed"
    expect_equal "$Program --version" "$Answer" "tallybrook $Expected"
    Answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$Program" --help) ||
        fail "$Program --help failed"
    expect_equal "the first line of $Program --help" "${Answer%%$'\n'*}" "Usage: tallybrook [options]"
}

# Starts Program on the offscreen platform and expects it still running after
# RunSeconds with nothing on its error output but the platform's note that it
# draws no window shapes; then stops it.
expect_starts_offscreen() {
    local Program=$1 Log="$WorkDir/run.log" Pid
    [[ -d "$WorkDir/runtime" ]] || mkdir -m 700 "$WorkDir/runtime"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WorkDir/runtime" \
        "$Program" >"$Log" 2>&1 &
    Pid=$!
    sleep "$RunSeconds"
    if has_ended "$Pid"; then
        cat "$Log"
        fail "$Program ended within ${RunSeconds}s"
    fi
    kill "$Pid"
    if ! wait_until "$ExitTimeout" has_ended "$Pid"; then
        kill -KILL "$Pid"
        fail "$Program ignored SIGTERM"
    fi
    wait "$Pid" 2>/dev/null || true
    if grep -v 'does not support setting window masks' "$Log" | grep -q .; then
        cat "$Log"
        fail "$Program wrote errors"
    fi
    ok "$Program runs offscreen"
}

# make as from a shell of its own: a make that started the tests passes its
# command-line settings (CMAKE_FLAGS=..., BUILD_DIR=...) on to every make below
# it through MAKEFLAGS, which would change what the make under test does.
plain_make() {
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u CMAKE_FLAGS -u BUILD_DIR -u PACKAGE_BUILD_DIR make "$@"
}
