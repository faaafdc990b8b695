#!/bin/bash
# Builds the Debian package with CPack, checks its control fields and has
# lintian check it against Debian's policy (any error or warning fails), checks
# that every time in it is the sources' (the last commit's, in a checkout),
# unpacks it into a scratch root and starts the unpacked binary offscreen. As
# root in CI (CI=true) it also installs the package, starts the installed
# binary, asks it for its help and version, and removes the package again,
# leaving none of its files; never when tallybrook is installed already. apt
# installs and removes it, waiting for the package manager's lock as long as
# install-deps.sh does.
#
#   package-test.sh BUILD_DIR APP_ID VERSION hardened|plain
#
# "plain" leaves out the hardening checks, for a build made without hardening.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 4 && ( $4 == hardened || $4 == plain ) ]] ||
    fail "usage: $0 BUILD_DIR APP_ID VERSION hardened|plain"
readonly BuildDir=$1 AppId=$2 Version=$3 Hardening=$4
# What the binary needs at run time, each of which must be a dependency.
readonly RuntimePackages="libqt6widgets6 libqt6gui6 libqt6core6 libpcre2-8-0
fonts-liberation"
# What it uses when present: the Wayland platform, and xdg-open for the link.
readonly RecommendedPackages="qt6-wayland xdg-utils"
readonly ManualSuffix=.gz
readonly LockTimeoutSeconds=300
readonly Apt=(apt-get -q -y -o "DPkg::Lock::Timeout=$LockTimeoutSeconds")
skip_without cpack cmake
skip_without dpkg-deb dpkg
skip_without dpkg-shlibdeps dpkg-dev
skip_without readelf binutils
skip_without lintian lintian

Installed=false
# shellcheck disable=SC2317 # called by clean_up_work
undo_work() {
    if $Installed; then
        "${Apt[@]}" remove tallybrook >/dev/null
    fi
}
make_work_dir package

cpack --config "$BuildDir/CPackConfig.cmake" -B "$WorkDir/out" >"$WorkDir/cpack.log" 2>&1 ||
    { cat "$WorkDir/cpack.log"; fail "cpack failed"; }
Packages=("$WorkDir"/out/tallybrook_*.deb)
[[ ${#Packages[@]} -eq 1 && -f "${Packages[0]}" ]] || fail "cpack made no single tallybrook .deb"
readonly Package=${Packages[0]}
ok "built $(basename "$Package")"

field() { dpkg-deb -f "$Package" "$1"; }

# The time field of each member header of an ar archive (ar tv shows minutes
# only): the fields are ASCII at fixed places of 60-byte headers, after the
# 8-byte magic, and members start at even offsets.
ar_member_times() {
    local Archive=$1 Offset=8 Size MemberSize
    Size=$(stat -c %s "$Archive")
    while ((Offset < Size)); do
        dd if="$Archive" bs=1 skip=$((Offset + 16)) count=12 status=none | tr -d ' '
        echo
        MemberSize=$(dd if="$Archive" bs=1 skip=$((Offset + 48)) count=10 status=none | tr -d ' ')
        Offset=$((Offset + 60 + MemberSize + MemberSize % 2))
    done
}
expect_equal "Package" "$(field Package)" "tallybrook"
expect_equal "Version" "$(field Version)" "$Version"
expect_equal "Architecture" "$(field Architecture)" "$(dpkg --print-architecture)"
expect_equal "Section" "$(field Section)" "net"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "no Maintainer or Description"
ok "Maintainer and Description set"

# Each of Packages is named in the control field Field.
expect_listed() {
    local Field=$1 Names=$2 Value Needed
    Value=$(field "$Field")
    # One package per line, without its version constraint.
    sed 's/(.*//; s/ //g; /^$/d' <<<"${Value//[,|]/$'\n'}" >"$WorkDir/listed"
    for Needed in $Names; do
        grep -qx "$Needed" "$WorkDir/listed" || fail "$Field lacks $Needed: $Value"
    done
    ok "$Field: $Value"
}
expect_listed Depends "$RuntimePackages"
expect_listed Recommends "$RecommendedPackages"

# Everything lintian says, then whether it found an error or a warning.
lintian --info --fail-on error,warning "$Package" >"$WorkDir/lintian.log" 2>&1 ||
    { cat "$WorkDir/lintian.log"; fail "lintian finds errors or warnings"; }
grep -v 'running with root privileges is not recommended' "$WorkDir/lintian.log" || true
ok "lintian finds no error or warning"

# Every member of the ar archive and of the data and control tarballs carries
# the sources' time: the last commit's in a checkout of their own.
SourceDir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BuildDir/CMakeCache.txt")
if [[ "$(git -C "$SourceDir" rev-parse --show-toplevel 2>/dev/null)" == "$SourceDir" ]]; then
    SourceTime=$(git -C "$SourceDir" log -1 --format=%ct)
    expect_equal "the ar members' time" "$(ar_member_times "$Package" | sort -u)" "$SourceTime"
    for Member in data control; do
        ar p "$Package" "$Member.tar.gz" | tar -tvz --full-time --utc |
            awk '{ print $4, $5 }' | sort -u >"$WorkDir/$Member.times"
        expect_equal "distinct times of the $Member members" "$(wc -l <"$WorkDir/$Member.times")" 1
        expect_equal "the $Member members' time" "$(date -u -d "$(cat "$WorkDir/$Member.times") UTC" +%s)" \
            "$SourceTime"
    done
else
    echo "times left out: the sources are no git checkout of their own"
fi

readonly Root="$WorkDir/root"
dpkg-deb -x "$Package" "$Root"
check_installed_files "$Root/usr"
readonly Binary="$Root/usr/bin/tallybrook"
if readelf -d "$Binary" | grep -E 'R(UN)?PATH'; then
    fail "the packaged binary still has a library search path"
fi
ok "no RPATH or RUNPATH"
Sections=$(readelf -S "$Binary")
if grep -qE '\.debug_info|\.comment|\.note ' <<<"$Sections"; then
    fail "the packaged binary is not stripped: $(grep -E 'debug|comment|note ' <<<"$Sections")"
fi
ok "stripped"
# Debian's hardening: read-only relocations bound at start-up, and fortified calls.
if [[ $Hardening == hardened ]]; then
    Dynamic=$(readelf -d "$Binary")
    Segments=$(readelf -l "$Binary")
    Symbols=$(readelf -W --dyn-syms "$Binary")
    grep -q 'BIND_NOW' <<<"$Dynamic" || fail "the binary is not linked with -z now"
    grep -q 'GNU_RELRO' <<<"$Segments" || fail "the binary is not linked with -z relro"
    grep -q '__stack_chk_fail' <<<"$Symbols" || fail "the binary has no stack protector"
    grep -qE '__[a-z]+_chk@' <<<"$Symbols" || fail "the binary calls no fortified function"
    ok "hardened: relro, now, stack protector, fortified functions"
else
    echo "hardening checks left out: the build is not hardened"
fi
if Missing=$(ldd "$Binary" | grep 'not found'); then
    fail "libraries missing: $Missing"
fi
ok "every library resolves"
expect_answers "$Binary" "$Version"
expect_starts_offscreen "$Binary"

if [[ "${CI:-}" != true || "$(id -u)" -ne 0 ]]; then
    echo "installing left out: only as root with CI=true"
    exit 0
fi
if dpkg-query -W -f='${Status}' tallybrook 2>/dev/null | grep -q ' installed$'; then
    echo "installing left out: tallybrook is installed on this machine already"
    exit 0
fi
Installed=true
"${Apt[@]}" install --no-install-recommends "$Package" >"$WorkDir/dpkg.log" 2>&1 ||
    { cat "$WorkDir/dpkg.log"; fail "apt-get install failed"; }
ok "apt-get install installed the package"
expect_answers /usr/bin/tallybrook "$Version"
expect_starts_offscreen /usr/bin/tallybrook
man -w tallybrook >/dev/null || fail "man finds no manual page for tallybrook"
ok "man finds the manual page"

dpkg -L tallybrook >"$WorkDir/files"
"${Apt[@]}" remove tallybrook >"$WorkDir/dpkg.log" 2>&1 ||
    { cat "$WorkDir/dpkg.log"; fail "apt-get remove failed"; }
Installed=false
# Without configuration files nothing of it stays known to dpkg.
Status=$(dpkg-query -W -f='${db:Status-Status}' tallybrook 2>/dev/null) || Status=not-installed
expect_equal "status after apt-get remove" "$Status" "not-installed"
while read -r File; do
    [[ -d "$File" || ! -e "$File" ]] || fail "apt-get remove left $File"
done <"$WorkDir/files"
ok "apt-get remove removed all $(wc -l <"$WorkDir/files") paths of the package"
