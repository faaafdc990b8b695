#!/bin/bash
# The user's HOME before and after a whole `make test`: every name below it
# with its type, mode and modification time, less the clone where it lies
# inside. The tests give what they start homes of their own, so the run must
# leave the user's home as it found it; any difference fails, named.
#
#   home-listing.sh snapshot LISTING   write the listing of HOME to LISTING
#   home-listing.sh check LISTING      fail unless HOME still lists as LISTING
set -euo pipefail
SourceDir=$(cd "$(dirname "$0")/../.." && pwd)
readonly SourceDir
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$SourceDir/tools/scripts/common.sh"

readonly ShownDifferences=40 # lines of the difference printed at most

[[ $# -eq 2 && $1 =~ ^(snapshot|check)$ ]] || fail "usage: $0 snapshot|check LISTING"
readonly Step=$1 Listing=$2
# Without HOME, programs fall back to the account's home folder.
UserHome=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
readonly UserHome
if [[ ! -d "$UserHome" ]]; then
    echo "home-listing: this account has no home folder ('$UserHome'): nothing to compare"
    exit 0
fi

# One line per name below the home (the home itself as "."), sorted. Names that cannot
# be read are left out the same way both times.
list_home() {
    local Home Clone
    Home=$(cd "$UserHome" && pwd -P)
    Clone=$(cd "$SourceDir" && pwd -P)
    find "$Home" -path "$Clone" -prune -o -printf '%P\t%y %m %T@\n' 2>/dev/null |
        sed 's/^\t/.\t/' | LC_ALL=C sort || true
}

if [[ $Step == snapshot ]]; then
    mkdir -p "$(dirname "$Listing")"
    list_home >"$Listing"
    echo "home-listing: $(wc -l <"$Listing") names below HOME listed before the tests"
    exit 0
fi
[[ -r "$Listing" ]] || fail "no listing $Listing (home-listing.sh snapshot first)"
Difference=$(diff "$Listing" <(list_home) | grep '^[<>]' || true)
if [[ -n "$Difference" ]]; then
    echo "$(grep -c . <<<"$Difference") lines differ (< before, > after):"
    head -n "$ShownDifferences" <<<"$Difference"
    fail "the tests changed the user's home ($UserHome)"
fi
ok "HOME lists the same $(wc -l <"$Listing") names with the same times as before the tests"
