#!/bin/bash
# Installs the build under a scratch DESTDIR and checks the desktop integration
# there with the validators desktops and software centres use, plus what they
# leave unchecked: that the entry, icon and metainfo agree on one id. Then the
# uninstall target, under the same DESTDIR, must leave nothing behind.
#
#   installed-tree-test.sh BUILD_DIR APP_ID VERSION ICON_DIR
#
# ICON_DIR holds the icon's bitmaps, Tallybrook-SIZE.png.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=install-lib.sh
source "$(dirname "$0")/install-lib.sh"

[[ $# -eq 4 ]] || fail "usage: $0 BUILD_DIR APP_ID VERSION ICON_DIR"
readonly BuildDir=$1 AppId=$2 Version=$3 IconDir=$4
skip_without desktop-file-validate desktop-file-utils
skip_without appstreamcli appstream
skip_without xmllint libxml2-utils

make_work_dir install
readonly Root="$WorkDir/root"
readonly Prefix="$Root/usr"

DESTDIR=$Root cmake --install "$BuildDir" --prefix /usr >"$WorkDir/install.log" ||
    { cat "$WorkDir/install.log"; fail "cmake --install failed"; }
check_installed_files "$Prefix"

readonly Entry="$Prefix/share/applications/$AppId.desktop"
readonly MetaInfo="$Prefix/share/metainfo/$AppId.metainfo.xml"

# Hints count too: each names something a desktop would show wrongly.
Report=$(desktop-file-validate "$Entry" 2>&1) || fail "desktop-file-validate: $Report"
[[ -z "$Report" ]] || fail "desktop-file-validate: $Report"
ok "desktop-file-validate passes without remarks"
appstreamcli validate --no-net --explain "$MetaInfo" ||
    fail "appstreamcli validate rejects the metainfo"
ok "appstreamcli validate passes"

expect_equal "Name" "$(desktop_value "$Entry" Name)" "Tallybrook"
expect_equal "Exec" "$(desktop_value "$Entry" Exec)" "tallybrook"
expect_equal "Icon" "$(desktop_value "$Entry" Icon)" "$AppId"
expect_equal "StartupWMClass" "$(desktop_value "$Entry" StartupWMClass)" "Tallybrook"
[[ "$(desktop_value "$Entry" Categories)" == *Game\;* ]] || fail "Categories lacks Game"
ok "Categories has Game"

xpath() { xmllint --xpath "$1" "$MetaInfo"; }
expect_equal "metainfo id" "$(xpath 'string(/component/id)')" "$AppId"
expect_equal "metainfo launchable" "$(xpath 'string(/component/launchable[@type="desktop-id"])')" \
    "$AppId.desktop"
expect_equal "metainfo binary" "$(xpath 'string(/component/provides/binary)')" "tallybrook"
expect_equal "newest release" "$(xpath 'string(/component/releases/release[1]/@version)')" \
    "$Version"
[[ "$(xpath 'string(/component/url[@type="homepage"])')" == http* ]] ||
    fail "the metainfo's home page is no address"
ok "metainfo home page is an address"

for Size in "${IconSizes[@]}"; do
    cmp -s "$IconDir/Tallybrook-$Size.png" "$Prefix/share/icons/hicolor/${Size}x$Size/apps/$AppId.png" ||
        fail "the ${Size}x$Size icon is not the program's own"
done
ok "the icons of ${IconSizes[*]} pixels are the program's own"
xmllint --noout "$Prefix/share/icons/hicolor/scalable/apps/$AppId.svg" ||
    fail "the scalable icon is not well-formed XML"
ok "scalable icon is well-formed"

DESTDIR=$Root cmake --build "$BuildDir" --target uninstall >"$WorkDir/uninstall.log" ||
    { cat "$WorkDir/uninstall.log"; fail "the uninstall target failed"; }
Left=$(find "$Root" -mindepth 1)
[[ -z "$Left" ]] || fail "uninstall left: $Left"
ok "uninstall under DESTDIR removed every file and directory the install made"
