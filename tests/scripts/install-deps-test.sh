#!/bin/bash
# tools/scripts/install-deps.sh and the README that lists its sets:
# - the README's lists of the build-and-run, package and test packages are the
#   script's, and no set holds a web server (nginx is unpacked, never
#   installed);
# - on a machine without any of them, `install-deps.sh run` asks apt for the
#   build-and-run set alone, waiting for the package manager's lock;
# - without root and without sudo it names the command to run as root and
#   calls no apt.
# The cases run with a PATH of small scripts in place of apt-get, dpkg-query
# and id: they report every package missing, note what apt is asked and give
# the user id of the case; nothing is installed.
#
#   install-deps-test.sh SOURCE_DIR
set -euo pipefail
ScriptsDir=$(cd "$(dirname "$0")/../../tools/scripts" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$ScriptsDir/common.sh"

[[ $# -eq 1 ]] || fail "usage: $0 SOURCE_DIR"
readonly Readme=$1/README.md InstallDeps=$ScriptsDir/install-deps.sh
# The README's line of each set begins with these words in bold.
readonly ReadmeLabels=("build and run:run" "package:package" "tests:test")

make_work_dir install-deps
readonly FakeBin="$WorkDir/bin" Calls="$WorkDir/apt-calls"

list_of() { "$InstallDeps" --list "$1"; }

# The packages that the README's list item for Label names, one a line: the
# words in backquotes after the item's "): ", over its indented lines too.
readme_list() {
    local Quote='`'
    awk -v Item="- **$1** " 'index($0, Item) == 1 { On = 1; print; next }
        On && /^  / { print; next } { On = 0 }' "$Readme" | tr '\n' ' ' | sed 's/^[^)]*): //' |
        grep -o "${Quote}[^${Quote}]*${Quote}" | tr -d "$Quote"
}

# The README names each set's own packages; the script's sets include the
# smaller ones.
Smaller=""
for Row in "${ReadmeLabels[@]}"; do
    Label=${Row%%:*} Set=${Row#*:}
    list_of "$Set" | sort >"$WorkDir/$Set.all"
    if [[ -n "$Smaller" ]]; then
        comm -23 "$WorkDir/$Set.all" "$WorkDir/$Smaller.all" >"$WorkDir/$Set.own"
    else
        cp "$WorkDir/$Set.all" "$WorkDir/$Set.own"
    fi
    readme_list "$Label" | sort >"$WorkDir/$Set.readme"
    [[ -s "$WorkDir/$Set.readme" ]] || fail "the README has no line '- **$Label** (...): ...'"
    Difference=$(diff "$WorkDir/$Set.own" "$WorkDir/$Set.readme" | grep '^[<>]' || true)
    [[ -z "$Difference" ]] ||
        fail "the README's '$Label' packages differ from install-deps.sh $Set (< script, > README): $Difference"
    ok "the README lists the $(wc -l <"$WorkDir/$Set.own") packages of '$Set' that the smaller sets lack"
    Smaller=$Set
done
if grep -i nginx "$WorkDir/test.all"; then
    fail "a set installs a web server, whose service Debian enables and starts"
fi
ok "no set installs a web server"

# Each stand-in is a small script of the test's own, made executable by name:
# a mode change through a link would land on the system's command, which an
# ordinary user may not change and root should not.
stand_in() {
    local Name=$1 Body=$2
    printf '#!/bin/sh\n%s\n' "$Body" >"$FakeBin/$Name"
    chmod +x "$FakeBin/$Name"
}
mkdir "$FakeBin"
RealDirname=$(command -v dirname)
DirnameChanged=$(stat -L -c %Z "$RealDirname")
stand_in dirname "exec '$RealDirname' \"\$@\""
stand_in dpkg-query 'exit 1'
stand_in apt-get "echo \"\$*\" >>'$Calls'"
# shellcheck disable=SC2016 # expanded by the small script
stand_in id '[ "$1" = -u ] && echo "$FAKE_UID"'

# Runs the script for Set as the user FakeUid with only the stand-ins on PATH.
run_install() {
    local FakeUid=$1 Set=$2
    rm -f "$Calls"
    env PATH="$FakeBin" FAKE_UID="$FakeUid" "$InstallDeps" "$Set" >"$WorkDir/out.log" 2>&1
}

run_install 0 run || fail "install-deps.sh run failed as root: $(cat "$WorkDir/out.log")"
Install=$(grep ' install ' "$Calls") || fail "apt-get was not asked to install: $(cat "$Calls")"
[[ $Install == *"DPkg::Lock::Timeout="* ]] || fail "apt-get install does not wait for the lock: $Install"
grep -q 'DPkg::Lock::Timeout=.* update' "$Calls" || fail "apt-get update does not wait for the lock"
ok "apt-get waits for the package manager's lock: $Install"
tr ' ' '\n' <<<"${Install##*--no-install-recommends }" | sort >"$WorkDir/asked"
Difference=$(diff "$WorkDir/run.all" "$WorkDir/asked" | grep '^[<>]' || true)
[[ -z "$Difference" ]] || fail "apt was asked for more or less than the build-and-run set: $Difference"
ok "on a bare machine 'install-deps.sh run' asks apt for the $(wc -l <"$WorkDir/asked") build-and-run packages only"

if run_install 1000 run; then
    fail "install-deps.sh run went on without root and without sudo"
fi
[[ ! -e "$Calls" ]] || fail "apt-get was called without root: $(cat "$Calls")"
if ! grep -q "As root, run:" "$WorkDir/out.log" ||
    ! grep -q "apt-get install --no-install-recommends" "$WorkDir/out.log"; then
    fail "no command to run as root: $(cat "$WorkDir/out.log")"
fi
ok "without root and sudo it names the command to run as root"

[[ "$(stat -L -c %Z "$RealDirname")" == "$DirnameChanged" ]] ||
    fail "the status of $RealDirname changed while the stand-ins were made"
ok "the system's commands are left as they were"
