#!/bin/bash
# `make package` gives the same package, byte for byte, from three copies of
# the sources in three folders, made at different times with different umasks
# (022, 002 and 077) and different file times, and lintian finds nothing to say
# about it, not even a pedantic or experimental tag. The first copy builds a
# package for another host before, so its second `make package` must start from
# an empty cache to match: it looks players up on localhost again.
#
#   package-reproducible-test.sh SOURCE_DIR
#
# The builds run at a lower priority, each with a third of the processors.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 1 ]] || fail "usage: $0 SOURCE_DIR"
readonly SourceDir=$1
readonly OtherHost=hiscores.example.net
# The second copy's files carry this time instead of their checkout time.
readonly OtherFileTime="2001-02-03 04:05:06"
# The builds' priority, below the tests that run beside them.
readonly Niceness=10
skip_without git git
skip_without make make
skip_without dpkg-deb dpkg
skip_without lintian lintian
[[ "$(git -C "$SourceDir" rev-parse --show-toplevel 2>/dev/null)" == "$SourceDir" ]] ||
    skip "$SourceDir is no git checkout"
Jobs=$(($(nproc) / 3))
((Jobs > 0)) || Jobs=1
readonly Jobs

make_work_dir package-twice
readonly CopyA="$WorkDir/a/tallybrook" CopyB="$WorkDir/elsewhere/deeper/tb" CopyC="$WorkDir/c/tb"

# Copies the files git tracks (as they are in the working tree) and those it
# would add, into Copy.
copy_sources() {
    local Copy=$1
    local File
    mkdir -p "$Copy"
    while IFS= read -r -d '' File; do
        [[ ! -e "$SourceDir/$File" ]] || printf '%s\0' "$File"
    done < <(git -C "$SourceDir" ls-files -z --cached --others --exclude-standard) |
        (cd "$SourceDir" && xargs -0 cp --parents -t "$Copy")
}

# make package in Copy with Umask; further arguments go to make.
make_package() {
    local Copy=$1 Umask=$2 Log=$3
    shift 3
    (umask "$Umask" && renice -n "$Niceness" "$BASHPID" >/dev/null &&
        plain_make -C "$Copy" package JOBS="$Jobs" "$@") >"$WorkDir/$Log.log" 2>&1
}

# The one package that make package left in Copy.
package_of() {
    local Packages=("$1"/build-package/tallybrook_*.deb)
    [[ ${#Packages[@]} -eq 1 && -f "${Packages[0]}" ]] || fail "no single package in $1/build-package"
    echo "${Packages[0]}"
}

# The first line of --help of the binary in Package names the host.
expect_host() {
    local Package=$1 Host=$2 Root
    Root=$(mktemp -d "$WorkDir/root.XXXXXX")
    dpkg-deb -x "$Package" "$Root"
    env -u DISPLAY -u WAYLAND_DISPLAY "$Root/usr/bin/tallybrook" --help >"$Root/help"
    grep -q "\\b$Host\\b" "$Root/help" || fail "$(basename "$Package") does not look players up on $Host"
    ok "the package looks players up on $Host"
}

copy_sources "$CopyA"
copy_sources "$CopyB"
copy_sources "$CopyC"
find "$CopyB" -exec touch -h -d "$OtherFileTime" {} +
echo "building three packages in $CopyA, $CopyB and $CopyC with $Jobs jobs each"

make_package "$CopyA" 022 a-other CMAKE_FLAGS="-DTALLYBROOK_HISCORES_HOST=$OtherHost" &
PidA=$!
make_package "$CopyB" 002 b &
PidB=$!
make_package "$CopyC" 077 c &
PidC=$!
StatusA=0 StatusB=0 StatusC=0
wait "$PidA" || StatusA=$?
wait "$PidB" || StatusB=$?
wait "$PidC" || StatusC=$?
((StatusA == 0)) || fail "make package CMAKE_FLAGS=-DTALLYBROOK_HISCORES_HOST=$OtherHost failed"
((StatusB == 0)) || fail "make package failed in $CopyB"
((StatusC == 0)) || fail "make package under umask 077 failed in $CopyC"
PackageA=$(package_of "$CopyA")
PackageB=$(package_of "$CopyB")
PackageC=$(package_of "$CopyC")
expect_host "$PackageA" "$OtherHost"
make_package "$CopyA" 022 a || fail "the second make package failed in $CopyA"
expect_host "$PackageA" localhost

# Package and Other are the same bytes, or the members that differ are named.
expect_same_package() {
    local Package=$1 Other=$2 Member Sum OtherSum
    cmp -s "$Package" "$Other" && return
    for Member in debian-binary control.tar.gz data.tar.gz; do
        echo "$Member: $(ar p "$Package" "$Member" | sha256sum | cut -c1-16)" \
            "$(ar p "$Other" "$Member" | sha256sum | cut -c1-16)"
    done
    ar tv "$Package"
    ar tv "$Other"
    Sum=$(sha256sum <"$Package") OtherSum=$(sha256sum <"$Other")
    fail "$Package and $Other differ (diffoscope shows where): ${Sum%% *} and ${OtherSum%% *}"
}

expect_same_package "$PackageA" "$PackageB"
expect_same_package "$PackageA" "$PackageC"
Sum=$(sha256sum <"$PackageA")
ok "the packages built under umasks 022, 002 and 077 are byte for byte the same: sha256 ${Sum%% *}"

# Every tag lintian knows, its informational, pedantic and experimental ones too.
lintian --info --display-experimental --pedantic \
    --fail-on error,warning,info,pedantic,experimental "$PackageC" >"$WorkDir/lintian.log" 2>&1 ||
    { cat "$WorkDir/lintian.log"; fail "lintian has something to say about the package"; }
ok "lintian -I -E --pedantic has nothing to say about the package"
