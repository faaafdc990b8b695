#!/bin/bash
# Builds the Debian package with CPack, checks its control fields and has
# lintian check it against Debian's policy (any error or warning fails), unpacks
# it into a scratch root and starts the unpacked binary offscreen. As root in CI
# (CI=true) it also installs the package with dpkg, starts the installed binary,
# asks it for its help and version, and removes the package again, leaving none
# of its files; never when tallybrook is installed already.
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
skip_without cpack cmake
skip_without dpkg-deb dpkg
skip_without dpkg-shlibdeps dpkg-dev
skip_without readelf binutils
skip_without lintian lintian

WorkDir=$(mktemp -d "${TMPDIR:-/tmp}/tallybrook-package.XXXXXX")
Installed=false
clean_up() {
    local Status=$?
    if $Installed; then
        dpkg -r tallybrook >/dev/null || Status=1
    fi
    rm -rf "$WorkDir"
    exit "$Status"
}
trap clean_up EXIT

cpack --config "$BuildDir/CPackConfig.cmake" -B "$WorkDir/out" >"$WorkDir/cpack.log" 2>&1 ||
    { cat "$WorkDir/cpack.log"; fail "cpack failed"; }
Packages=("$WorkDir"/out/tallybrook_*.deb)
[[ ${#Packages[@]} -eq 1 && -f "${Packages[0]}" ]] || fail "cpack made no single tallybrook .deb"
readonly Package=${Packages[0]}
ok "built $(basename "$Package")"

field() { dpkg-deb -f "$Package" "$1"; }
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
    echo "dpkg -i left out: only as root with CI=true"
    exit 0
fi
if dpkg-query -W -f='${Status}' tallybrook 2>/dev/null | grep -q ' installed$'; then
    echo "dpkg -i left out: tallybrook is installed on this machine already"
    exit 0
fi
Installed=true
dpkg -i "$Package" >"$WorkDir/dpkg.log" 2>&1 || { cat "$WorkDir/dpkg.log"; fail "dpkg -i failed"; }
ok "dpkg -i installed the package"
expect_answers /usr/bin/tallybrook "$Version"
expect_starts_offscreen /usr/bin/tallybrook
man -w tallybrook >/dev/null || fail "man finds no manual page for tallybrook"
ok "man finds the manual page"

dpkg -L tallybrook >"$WorkDir/files"
dpkg -r tallybrook >"$WorkDir/dpkg.log" 2>&1 || { cat "$WorkDir/dpkg.log"; fail "dpkg -r failed"; }
Installed=false
# Without configuration files nothing of it stays known to dpkg.
Status=$(dpkg-query -W -f='${db:Status-Status}' tallybrook 2>/dev/null) || Status=not-installed
expect_equal "status after dpkg -r" "$Status" "not-installed"
while read -r File; do
    [[ -d "$File" || ! -e "$File" ]] || fail "dpkg -r left $File"
done <"$WorkDir/files"
ok "dpkg -r removed all $(wc -l <"$WorkDir/files") paths of the package"
