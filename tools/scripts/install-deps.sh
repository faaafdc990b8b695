#!/bin/bash
# Installs the Debian packages that one of the project's commands needs, and
# only those that are missing, so that a second run costs nothing.
#
#   install-deps.sh run|package|test       install the set of that command
#   install-deps.sh --list run|package|test   print the set, one package a line
#
# run: building the tool and the sample service, and running them (make run);
# package: besides that, the Debian package (make package);
# test: besides both, every test, check, sanitizer and fuzzer (make test).
# Nothing in these sets enables or starts a service. The end-to-end test's web
# server is not installed at all: unpack-nginx.sh unpacks it into a folder.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh"

readonly RunSet=(cmake ninja-build g++ make pkg-config
    qt6-base-dev libgl-dev qt6-wayland libpcre2-dev fonts-liberation util-linux iproute2)
readonly PackageSet=(dpkg-dev file binutils gzip git)
readonly TestSet=(googletest libgtest-dev libgmock-dev libbenchmark-dev qt6-base-private-dev
    xvfb xauth xdotool imagemagick x11-utils libx11-dev libxfixes-dev libxcursor-dev
    libxcb-damage0-dev libxcb-xtest0-dev
    weston at-spi2-core python3 python3-pyatspi gir1.2-atspi-2.0 dbus-daemon dbus-bin
    clang libclang-rt-14-dev valgrind clang-format clang-tidy shellcheck
    desktop-file-utils appstream libxml2-utils librsvg2-bin lintian man-db
    curl procps netbase fonts-tlwg-loma-ttf fonts-lohit-deva
    openbox xfwm4 bspwm orca speech-dispatcher speech-dispatcher-audio-plugins libao4)
# Seconds to wait for the package manager's lock when another apt run or the
# unattended upgrades hold it.
readonly LockTimeoutSeconds=300

usage() { fail "usage: $0 [--list] run|package|test"; }

# The packages of Set, one a line.
packages_of() {
    case "$1" in
    run) printf '%s\n' "${RunSet[@]}" ;;
    package) printf '%s\n' "${RunSet[@]}" "${PackageSet[@]}" ;;
    test) printf '%s\n' "${RunSet[@]}" "${PackageSet[@]}" "${TestSet[@]}" ;;
    *) usage ;;
    esac
}

is_installed() {
    [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == *" installed" ]]
}

if [[ "${1:-}" == --list ]]; then
    shift
    readonly Listing=true
else
    readonly Listing=false
fi
[[ $# -eq 1 && $1 =~ ^(run|package|test)$ ]] || usage
readonly Set=$1
if $Listing; then
    packages_of "$Set"
    exit 0
fi
Missing=()
while read -r Package; do
    is_installed "$Package" || Missing+=("$Package")
done < <(packages_of "$Set")
((${#Missing[@]} > 0)) || exit 0

readonly Apt=(apt-get -q -o "DPkg::Lock::Timeout=$LockTimeoutSeconds")
if [[ "$(id -u)" -eq 0 ]]; then
    AsRoot=()
elif command -v sudo >/dev/null; then
    AsRoot=(sudo)
else
    fail "these Debian packages are missing: ${Missing[*]}
  Installing them needs root, and sudo is not installed. As root, run:
    apt-get install --no-install-recommends ${Missing[*]}
  or: $0 $Set"
fi

echo "Installing the missing Debian packages for '$Set': ${Missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${AsRoot[@]}" "${Apt[@]}" update
"${AsRoot[@]}" "${Apt[@]}" install -y --no-install-recommends "${Missing[@]}"
