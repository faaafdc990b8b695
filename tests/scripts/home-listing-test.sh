#!/bin/bash
# home-listing.sh: after a snapshot of a home, the check passes while nothing
# below it changed but inside the clone, and fails on a name made, removed,
# written to or given another mode. The home here is a folder of the test's
# own that holds a copy of the two scripts as its clone.
#
#   home-listing-test.sh
set -euo pipefail
ScriptsDir=$(cd "$(dirname "$0")/../../tools/scripts" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$ScriptsDir/common.sh"

[[ $# -eq 0 ]] || fail "usage: $0"
make_work_dir home-listing
readonly Home="$WorkDir/home" Clone="$WorkDir/home/src/clone"
# What each case does in the home after the snapshot, and whether the check
# must pass then.
readonly Cases=(
    "nothing:true:"
    "a file made:false:touch settings.new"
    "a file removed:false:rm .config/tool.conf"
    "a file written to:false:echo more >>.config/tool.conf"
    "a mode changed:false:chmod 600 .profile"
    "a folder made in the cache:false:mkdir .cache/session"
    "files made in the clone's build:true:mkdir -p src/clone/build && touch src/clone/build/x"
)

Failures=0
for Case in "${Cases[@]}"; do
    IFS=: read -r What Passes Change <<<"$Case"
    rm -rf "$Home"
    mkdir -p "$Home/.config" "$Home/.cache" "$Clone/tests/scripts" "$Clone/tools/scripts"
    echo "size=1" >"$Home/.config/tool.conf"
    echo "# profile" >"$Home/.profile"
    cp "$(dirname "$0")/home-listing.sh" "$Clone/tests/scripts/"
    cp "$ScriptsDir/common.sh" "$Clone/tools/scripts/"
    HOME="$Home" "$Clone/tests/scripts/home-listing.sh" snapshot "$WorkDir/listing" >/dev/null
    # A later time than the snapshot's for what the change writes.
    sleep 0.01
    (cd "$Home" && eval "$Change")
    Status=0
    HOME="$Home" "$Clone/tests/scripts/home-listing.sh" check "$WorkDir/listing" \
        >"$WorkDir/check.log" 2>&1 || Status=$?
    if $Passes && ((Status != 0)); then
        echo "FAIL  $What: the check failed: $(cat "$WorkDir/check.log")"
        Failures=$((Failures + 1))
    elif ! $Passes && ((Status == 0)); then
        echo "FAIL  $What: the check passed"
        Failures=$((Failures + 1))
    else
        ok "$What: the check $($Passes && echo passes || echo fails)"
    fi
done
((Failures == 0)) || fail "$Failures of ${#Cases[@]} cases went wrong"
