#!/bin/bash
# What CMake and the Makefile take at configure time:
# - TALLYBROOK_HISCORES_HOST: host names and dotted IPv4 addresses pass; a
#   value with other characters (such as a copied "…") and one that begins
#   with a digit but is no dotted address are refused, naming the value;
# - TALLYBROOK_HOMEPAGE: an address the link label can open, or a refusal;
# - CXXFLAGS=-D_FORTIFY_SOURCE=3 keeps that level, and the core builds with it
#   under warnings as errors;
# - warnings are errors in the presets' builds, not in a plain one, and the
#   packagers' switch turns them off; an optimisation level in CXXFLAGS (-O2,
#   as dpkg-buildflags gives it) is the build's, not the build type's -O3;
# - `make configure CMAKE_FLAGS=...` applies the flags to a folder configured
#   before, and a list value (a;b) reaches CMake whole.
#
#   configure-test.sh SOURCE_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 1 ]] || fail "usage: $0 SOURCE_DIR"
readonly SourceDir=$1
# The core alone configures in a second or two and needs no Qt.
readonly CoreOnly=(-G Ninja -DTALLYBROOK_BUILD_GUI=OFF -DTALLYBROOK_BUILD_TESTS=OFF
    -DTALLYBROOK_BUILD_BENCHMARKS=OFF)
# Host, and whether CMake takes it.
readonly HostCases=(
    "localhost:takes" "hiscores.example.net:takes" "192.0.2.10:takes" "a-1.example:takes"
    "hiscores.example…:refuses" "2hiscores.example:refuses" "256.1.1.1:refuses"
    "192.0.2:refuses" "-hiscores.example:refuses" "hiscores..example:refuses"
    "hiscores example:refuses")
readonly HomePageCases=(
    "https://example.org/:takes" "http://example.org/a?b=c:takes"
    "example.org:refuses" 'https://example.org/"x:refuses' "https://example.org/ x:refuses")
# Build (plain or a preset), CXXFLAGS, further CMake flags, and the flags that
# its compile lines carry and do not carry.
readonly FlagCases=(
    "plain||-DCMAKE_BUILD_TYPE=Release|-O3|-Werror"
    "default|||-Werror|"
    "package|||-O3 -Werror|"
    "package|-O2 -g||-O2 -Werror|-O3"
    "package|-O2|-DTALLYBROOK_WERROR=OFF|-O2|-O3 -Werror"
    "release|-Os||-Os|-O3"
    "plain|-O1|-DCMAKE_BUILD_TYPE=RelWithDebInfo|-O1|-O2")
skip_without cmake cmake
skip_without ninja ninja-build
skip_without make make

make_work_dir configure
readonly Core="$WorkDir/core"

# Configures the core with Setting=Value; Expect is takes or refuses.
expect_configure() {
    local Setting=$1 Value=$2 Expect=$3 Status=0
    cmake -S "$SourceDir" -B "$Core" "${CoreOnly[@]}" "-D$Setting=$Value" \
        >"$WorkDir/configure.log" 2>&1 || Status=$?
    if [[ $Expect == takes ]]; then
        ((Status == 0)) || { cat "$WorkDir/configure.log"; fail "$Setting '$Value' was refused"; }
        ok "$Setting '$Value' is taken"
    else
        ((Status != 0)) || fail "$Setting '$Value' was taken"
        grep -qF "$Setting \"$Value\"" "$WorkDir/configure.log" ||
            { cat "$WorkDir/configure.log"; fail "the refusal of '$Value' does not name it"; }
        ok "$Setting '$Value' is refused: $(grep -m 1 -F "$Setting \"" "$WorkDir/configure.log" |
            sed 's/^ *//')"
    fi
}

for Case in "${HostCases[@]}"; do
    expect_configure TALLYBROOK_HISCORES_HOST "${Case%:*}" "${Case##*:}"
done
expect_configure TALLYBROOK_HISCORES_HOST hiscores.example.net takes
grep -qx '#define TALLYBROOK_HISCORES_HOST "hiscores.example.net"' \
    "$Core/include/core/BuildConfig.h" || fail "core/BuildConfig.h does not carry the host"
ok "core/BuildConfig.h carries the host"
for Case in "${HomePageCases[@]}"; do
    expect_configure TALLYBROOK_HOMEPAGE "${Case%:*}" "${Case##*:}"
done

readonly Fortified="$WorkDir/fortified"
CXXFLAGS=-D_FORTIFY_SOURCE=3 cmake -S "$SourceDir" -B "$Fortified" "${CoreOnly[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DTALLYBROOK_WERROR=ON >"$WorkDir/fortified.log" 2>&1 ||
    { cat "$WorkDir/fortified.log"; fail "configuring with CXXFLAGS=-D_FORTIFY_SOURCE=3 failed"; }
cmake --build "$Fortified" --target tb_rsdata >>"$WorkDir/fortified.log" 2>&1 ||
    { tail -n 30 "$WorkDir/fortified.log"; fail "the core does not build with -D_FORTIFY_SOURCE=3"; }
grep -q -- '-D_FORTIFY_SOURCE=3' "$Fortified/compile_commands.json" ||
    fail "the compile commands lose the caller's -D_FORTIFY_SOURCE=3"
! grep -q -- '-D_FORTIFY_SOURCE=2' "$Fortified/compile_commands.json" ||
    fail "the compile commands add -D_FORTIFY_SOURCE=2 beside the caller's level"
ok "CXXFLAGS=-D_FORTIFY_SOURCE=3 is kept and the core builds with it"

# Configures the core as Build with CXXFLAGS and Extra (words), and checks
# the compile line of one of its sources for the Present and Absent flags.
expect_compile_flags() {
    local Build=$1 CxxFlags=$2 Extra=$3 Present=$4 Absent=$5 Dir Line Flag
    local -a Preset=() ExtraFlags=()
    [[ $Build == plain ]] || Preset=(--preset "$Build")
    read -ra ExtraFlags <<<"$Extra"
    Dir=$(mktemp -d "$WorkDir/flags.XXXXXX")
    CXXFLAGS=$CxxFlags cmake -S "$SourceDir" "${Preset[@]}" -B "$Dir" "${CoreOnly[@]}" \
        "${ExtraFlags[@]}" >"$Dir.log" 2>&1 || { cat "$Dir.log"; fail "configuring $Build failed"; }
    Line=$(grep -m 1 -o '"command": "[^"]*/RSData\.cpp' "$Dir/compile_commands.json") ||
        fail "the $Build build compiles no RSData.cpp"
    for Flag in $Present; do
        [[ " $Line " == *" $Flag "* ]] ||
            fail "the $Build build with CXXFLAGS='$CxxFlags' $Extra compiles without $Flag: $Line"
    done
    for Flag in $Absent; do
        [[ " $Line " != *" $Flag "* ]] ||
            fail "the $Build build with CXXFLAGS='$CxxFlags' $Extra compiles with $Flag: $Line"
    done
    ok "the $Build build with CXXFLAGS='$CxxFlags' $Extra compiles with '$Present'," \
        "without '$Absent'"
}

for Case in "${FlagCases[@]}"; do
    IFS='|' read -r Build CxxFlags Extra Present Absent <<<"$Case"
    expect_compile_flags "$Build" "$CxxFlags" "$Extra" "$Present" "$Absent"
done

# The Makefile's configure step on a folder configured before.
readonly Build="$WorkDir/build"
readonly Permissions="OWNER_READ;OWNER_WRITE;OWNER_EXECUTE"
make_configure() {
    plain_make -s -C "$SourceDir" configure BUILD_DIR="$Build" CMAKE_FLAGS="$1" \
        >"$WorkDir/make.log" 2>&1 || { cat "$WorkDir/make.log"; fail "make configure failed"; }
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$Build/CMakeCache.txt"; }
make_configure "-DTALLYBROOK_BUILD_TESTS=OFF -DTALLYBROOK_BUILD_BENCHMARKS=OFF"
expect_equal "the host of a first make configure" "$(cached TALLYBROOK_HISCORES_HOST)" localhost
make_configure "-DTALLYBROOK_HISCORES_HOST=hiscores.example.net \
-DCMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS=$Permissions"
expect_equal "the host after make configure CMAKE_FLAGS=... on that folder" \
    "$(cached TALLYBROOK_HISCORES_HOST)" hiscores.example.net
expect_equal "a list value in CMAKE_FLAGS" "$(cached CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS)" \
    "$Permissions"
