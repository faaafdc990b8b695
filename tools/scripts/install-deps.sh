#!/bin/sh
# Installs the Debian packages that building, running and testing Tallybrook
# need, and only those that are missing, so that a second run costs nothing.
set -eu

PACKAGES="cmake ninja-build g++ make pkg-config git
qt6-base-dev qt6-base-private-dev libgl-dev libpcre2-dev fonts-liberation
googletest libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool imagemagick x11-utils hyperfine curl python3 util-linux procps iproute2
clang libclang-rt-14-dev valgrind clang-format clang-tidy shellcheck
desktop-file-utils appstream libxml2-utils librsvg2-bin dpkg-dev weston qt6-wayland
lintian man-db netbase
libx11-dev libxfixes-dev libxcursor-dev libxcb-damage0-dev libxcb-xtest0-dev at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus
nginx-light"

missing=""
for package in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

echo "Installing missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
