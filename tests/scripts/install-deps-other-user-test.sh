#!/bin/bash
# install-deps-test.sh again under the other kind of user than the one running
# this: root runs it as the unprivileged user nobody (setpriv), an ordinary
# user as root of a user namespace of its own (unshare -r), where the system's
# files are not theirs either. Either way the test must pass without changing a
# file it does not own, so a run as root in CI also finds what would fail for a
# developer at their own desk. It runs on a copy of the files it reads, in a
# folder the other user can read, since the clone may be private to its owner.
#
#   install-deps-other-user-test.sh SOURCE_DIR
set -euo pipefail
ScriptsDir=$(cd "$(dirname "$0")/../../tools/scripts" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$ScriptsDir/common.sh"

[[ $# -eq 1 ]] || fail "usage: $0 SOURCE_DIR"
readonly SourceDir=$1
# The user root hands the test to, and what the test reads of the clone.
readonly UnprivilegedId=65534
readonly CopiedFiles=(README.md tests/scripts/install-deps-test.sh tools/scripts/common.sh
    tools/scripts/install-deps.sh)

if [[ "$(id -u)" -eq 0 ]]; then
    skip_without setpriv util-linux
    readonly AsOther=(setpriv "--reuid=$UnprivilegedId" "--regid=$UnprivilegedId" --clear-groups)
    readonly Other="user $UnprivilegedId"
else
    skip_without unshare util-linux
    unshare -r true 2>/dev/null || skip "cannot make a user namespace here"
    readonly AsOther=(unshare -r)
    readonly Other="root of a user namespace"
fi

make_work_dir install-deps-other-user
readonly Tree="$WorkDir/tree" OtherTmp="$WorkDir/tmp"
for File in "${CopiedFiles[@]}"; do
    mkdir -p "$Tree/$(dirname "$File")"
    cp -p "$SourceDir/$File" "$Tree/$File"
done
mkdir -m 1777 "$OtherTmp"
chmod -R a+rX "$Tree"
chmod 755 "$WorkDir"

Status=0
env HOME="$OtherTmp" TMPDIR="$OtherTmp" "${AsOther[@]}" \
    "$Tree/tests/scripts/install-deps-test.sh" "$Tree" >"$WorkDir/other-user.log" 2>&1 || Status=$?
cat "$WorkDir/other-user.log"
((Status == 0)) || fail "install-deps-test.sh failed as $Other with exit code $Status"
ok "install-deps-test.sh passes as $Other"
