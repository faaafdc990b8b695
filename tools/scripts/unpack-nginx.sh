#!/bin/bash
# Unpacks Debian's nginx into DIR without installing it: installed, its
# service would be enabled and started on port 80 of every interface. The
# end-to-end test runs the unpacked binary (DIR/usr/sbin/nginx) inside its own
# network namespace. In Debian 12 nginx-light is an empty package over "nginx",
# which holds the binary; its libraries are the tool's own or curl's.
#
#   unpack-nginx.sh DIR
#
# A DIR that holds the candidate version already is left as it is. Without the
# package (offline, no apt) it says so and exits 0: the test then skips.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh"

readonly Package=nginx
[[ $# -eq 1 ]] || fail "usage: $0 DIR"
readonly Dir=$1 VersionFile=$1/version

Candidate=$(apt-cache policy "$Package" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
if [[ -z "$Candidate" || "$Candidate" == "(none)" ]]; then
    echo "unpack-nginx: apt knows no candidate of '$Package'; the nginx test will skip" >&2
    exit 0
fi
if [[ -x "$Dir/usr/sbin/nginx" && "$(cat "$VersionFile" 2>/dev/null)" == "$Candidate" ]]; then
    exit 0
fi

make_work_dir nginx-download
# apt's download user must be able to write there.
chmod 755 "$WorkDir"
if ! (cd "$WorkDir" && apt-get download -q "$Package=$Candidate" >download.log 2>&1); then
    echo "unpack-nginx: apt-get download $Package failed; the nginx test will skip:" >&2
    tail -n 5 "$WorkDir/download.log" >&2
    exit 0
fi
rm -rf "$Dir"
mkdir -p "$Dir"
dpkg-deb -x "$WorkDir/${Package}_"*.deb "$Dir"
echo "$Candidate" >"$VersionFile"
echo "unpack-nginx: $Package $Candidate unpacked into $Dir"
