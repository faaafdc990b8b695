#!/bin/bash
# `make package` gives the same package, byte for byte, from two copies of the
# sources in two folders, made at different times with different umasks (022
# and 002) and different file times. The first copy builds a package for
# another host before, so its second `make package` must start from an empty
# cache to match: it looks players up on localhost again.
#
#   package-reproducible-test.sh SOURCE_DIR
#
# Both builds run at a lower priority, each with half of the processors.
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
[[ "$(git -C "$SourceDir" rev-parse --show-toplevel 2>/dev/null)" == "$SourceDir" ]] ||
    skip "$SourceDir is no git checkout"
Jobs=$(($(nproc) / 2))
((Jobs > 0)) || Jobs=1
readonly Jobs

make_work_dir package-twice
readonly CopyA="$WorkDir/a/tallybrook" CopyB="$WorkDir/elsewhere/deeper/tb"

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
find "$CopyB" -exec touch -h -d "$OtherFileTime" {} +
echo "building two packages in $CopyA and $CopyB with $Jobs jobs each"

make_package "$CopyA" 022 a-other CMAKE_FLAGS="-DTALLYBROOK_HISCORES_HOST=$OtherHost" &
PidA=$!
make_package "$CopyB" 002 b &
PidB=$!
StatusA=0 StatusB=0
wait "$PidA" || StatusA=$?
wait "$PidB" || StatusB=$?
((StatusA == 0)) || fail "make package CMAKE_FLAGS=-DTALLYBROOK_HISCORES_HOST=$OtherHost failed"
((StatusB == 0)) || fail "make package failed in $CopyB"
PackageA=$(package_of "$CopyA")
PackageB=$(package_of "$CopyB")
expect_host "$PackageA" "$OtherHost"
make_package "$CopyA" 022 a || fail "the second make package failed in $CopyA"
expect_host "$PackageA" localhost

SumA=$(sha256sum <"$PackageA") SumB=$(sha256sum <"$PackageB")
if ! cmp -s "$PackageA" "$PackageB"; then
    for Member in debian-binary control.tar.gz data.tar.gz; do
        echo "$Member: $(ar p "$PackageA" "$Member" | sha256sum | cut -c1-16)" \
            "$(ar p "$PackageB" "$Member" | sha256sum | cut -c1-16)"
    done
    ar tv "$PackageA"
    ar tv "$PackageB"
    fail "the two packages differ (diffoscope shows where): ${SumA%% *} and ${SumB%% *}"
fi
ok "both packages are byte for byte the same: sha256 ${SumA%% *}"
