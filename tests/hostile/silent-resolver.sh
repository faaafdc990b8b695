#!/bin/bash
# Runs the silent-resolver test program in a private network and mount
# namespace: loopback is up, and /etc/resolv.conf, /etc/hosts and
# /etc/nsswitch.conf are replaced, for that namespace alone, by files of the
# test's own (the program writes the name servers of each case into the
# first). Nothing leaves the namespace. Each case of the program runs in a
# process of its own, on the files as first laid, so that no look-up a case
# left running meets the next one.
#
#   silent-resolver.sh PROGRAM [ARG...]
#
# Exits with the program's code, or 77 (skipped) when no such namespace can be
# made here.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$(dirname "$0")/../../tools/scripts/common.sh"

readonly Mark="# silent-resolver test"
readonly ListedHost=hiscores.listed.test
# `ip` lives in sbin, which an ordinary user's PATH often lacks.
PATH="$PATH:/usr/sbin:/sbin"

if [[ "${1:-}" != --inside ]]; then
    [[ $# -ge 1 ]] || fail "usage: $0 PROGRAM [ARG...]"
    require_built "$1"
    # Root gets plain namespaces; anyone else gets them inside a user namespace.
    if [[ "$(id -u)" -eq 0 ]]; then Flags=-nm; else Flags=-rnm; fi
    if ! Reason=$(unshare "$Flags" true 2>&1); then
        skip "cannot make a private network and mount namespace: ${Reason:-unshare failed}"
    fi
    exec unshare "$Flags" bash "$0" --inside "$@"
fi
shift

make_work_dir resolver

# Written in place, so that the bind mounts keep showing them.
lay_files() {
    printf '%s\nnameserver 127.0.0.1\n' "$Mark" >"$WorkDir/resolv.conf"
    printf '%s\n127.0.0.1 localhost\n127.0.0.1 %s\n' "$Mark" "$ListedHost" >"$WorkDir/hosts"
    printf '%s\nhosts: files dns\n' "$Mark" >"$WorkDir/nsswitch.conf"
}

# The full names of the cases that the program's own arguments select, from
# its list: a suite line ends in a dot, its cases follow indented.
list_cases() {
    local Line Suite=""
    while IFS= read -r Line; do
        if [[ "$Line" != " "* ]]; then
            Suite="${Line%% *}"
        elif [[ -n "$Suite" ]]; then
            Line="${Line#"${Line%%[! ]*}"}"
            printf '%s%s\n' "$Suite" "${Line%% *}"
        fi
    done < <("$@" --gtest_list_tests)
}

ip link set lo up
lay_files
for File in resolv.conf hosts nsswitch.conf; do
    mount --bind "$WorkDir/$File" "/etc/$File"
done
mapfile -t Cases < <(list_cases "$@")
[[ ${#Cases[@]} -gt 0 ]] || fail "no test case selected: $*"
Status=0
for Case in "${Cases[@]}"; do
    lay_files
    "$@" --gtest_filter="$Case" || Status=1
done
exit "$Status"
