#!/bin/bash
# Builds the Debian package with CPack, checks its control fields, unpacks it
# into a scratch root and starts the unpacked binary offscreen. As root in CI
# (CI=true) it also installs the package with dpkg, starts the installed binary
# and removes the package again; never when tallybrook is installed already.
#
#   package-test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 3 ]] || fail "usage: $0 BUILD_DIR APP_ID VERSION"
readonly BuildDir=$1 AppId=$2 Version=$3
# What the binary needs at run time, each of which must be a dependency.
readonly RuntimePackages="libqt6widgets6 libqt6gui6 libqt6core6 libpcre2-8-0
fonts-liberation qt6-qpa-plugins"
skip_without cpack cmake
skip_without dpkg-deb dpkg
skip_without dpkg-shlibdeps dpkg-dev
skip_without readelf binutils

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
expect_equal "Section" "$(field Section)" "games"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "no Maintainer or Description"
ok "Maintainer and Description set"

# One dependency per line, without its version constraint.
Depends=$(field Depends)
sed 's/(.*//; s/ //g; /^$/d' <<<"${Depends//[,|]/$'\n'}" >"$WorkDir/depends"
for Needed in $RuntimePackages; do
    grep -qx "$Needed" "$WorkDir/depends" || fail "Depends lacks $Needed: $Depends"
done
ok "Depends: $Depends"

readonly Root="$WorkDir/root"
dpkg-deb -x "$Package" "$Root"
check_installed_files "$Root/usr"
readonly Binary="$Root/usr/bin/tallybrook"
if readelf -d "$Binary" | grep -qE 'R(UN)?PATH'; then
    fail "the packaged binary still has a library search path: $(readelf -d "$Binary" | grep PATH)"
fi
ok "no RPATH or RUNPATH"
if readelf -S "$Binary" | grep -q '\.debug_info'; then
    fail "the packaged binary is not stripped"
fi
ok "stripped"
if Missing=$(ldd "$Binary" | grep 'not found'); then
    fail "libraries missing: $Missing"
fi
ok "every library resolves"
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
expect_starts_offscreen /usr/bin/tallybrook
