#!/bin/bash
# The traps of make_work_dir: a script that INT or TERM ends exits with the code
# a shell gives a command that signal killed, and its work directory goes. A
# script's undo_work runs on its way out, and its failure fails the script.
#
#   work-dir-traps-test.sh
set -euo pipefail
ScriptsDir=$(cd "$(dirname "$0")/../../tools/scripts" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tools/scripts/common.sh
source "$ScriptsDir/common.sh"

# A script that makes its work directory, writes its name to the file $2 and
# sends itself the signal $3; the sleep is reached only if the trap fails.
# shellcheck disable=SC2016 # expanded by the inner shell
readonly Victim='source "$1"; make_work_dir traps; echo "$WorkDir" >"$2"; kill -s "$3" $$; sleep 5'

make_work_dir traps-test
Failures=0
for Row in INT:130 TERM:143; do
    Signal=${Row%%:*} Expected=${Row#*:}
    Record="$WorkDir/$Signal.name"
    Status=0
    # A shell started in the background ignores INT unless it is given back.
    env --default-signal=INT,TERM bash -c "$Victim" victim "$ScriptsDir/common.sh" "$Record" \
        "$Signal" || Status=$?
    VictimDir=$(cat "$Record")
    if ((Status != Expected)); then
        echo "FAILED: $Signal: exit code $Status, expected $Expected" >&2
        Failures=$((Failures + 1))
    elif [[ -z "$VictimDir" || -e "$VictimDir" ]]; then
        echo "FAILED: $Signal: work directory '${VictimDir}' left behind" >&2
        Failures=$((Failures + 1))
    else
        ok "$Signal: exit code $Status, work directory removed"
    fi
done
((Failures == 0)) || fail "$Failures of the trap rows failed"

# A script that ends well but whose undo_work fails: exit code 1, undo_work
# ran, and the work directory still goes.
# shellcheck disable=SC2016 # expanded by the inner shell
readonly Undoer='source "$1"; Marker=$2.undo; undo_work() { echo undone >"$Marker"; return 1; }
make_work_dir undo; echo "$WorkDir" >"$2"'
Record="$WorkDir/undo.name"
Status=0
bash -c "$Undoer" undoer "$ScriptsDir/common.sh" "$Record" 2>/dev/null || Status=$?
((Status == 1)) || fail "a failed undo_work left exit code $Status, expected 1"
[[ "$(cat "$Record.undo" 2>/dev/null)" == undone ]] || fail "undo_work did not run"
UndoDir=$(cat "$Record")
[[ -n "$UndoDir" && ! -e "$UndoDir" ]] || fail "work directory '$UndoDir' left behind"
ok "undo_work runs on the way out; its failure fails the script, the work directory goes"

# A script with a private home: what it starts writes its settings there, not
# into the caller's HOME, and a process of that home that outlives the script
# fails it and is stopped; one that ends in time does not.
# shellcheck disable=SC2016 # expanded by the inner shell
readonly HomeUser='source "$1"; make_work_dir home; use_private_home; echo "$WorkDir" >"$2"
sh -c "touch \"\$HOME/.settings\" \"\$XDG_CONFIG_HOME/tool.conf\"; sleep $3" &'
mkdir -m 700 "$WorkDir/caller-home"
for Row in 0:0 30:1; do
    Sleep=${Row%%:*} Expected=${Row#*:}
    Record="$WorkDir/home-$Sleep.name"
    Status=0
    HOME="$WorkDir/caller-home" XDG_CONFIG_HOME="" bash -c "$HomeUser" home-user \
        "$ScriptsDir/common.sh" "$Record" "$Sleep" 2>"$WorkDir/home-$Sleep.err" || Status=$?
    ((Status == Expected)) ||
        fail "a child that sleeps ${Sleep}s: exit code $Status, expected $Expected"
    HomeDir=$(cat "$Record")
    [[ -n "$HomeDir" && ! -e "$HomeDir" ]] || fail "work directory '$HomeDir' left behind"
    if pgrep -f "^sleep $Sleep\$" -s 0 >/dev/null; then
        fail "the child that sleeps ${Sleep}s still runs after the script"
    fi
done
grep -q "still running .*sleep 30" "$WorkDir/home-30.err" ||
    fail "the leftover process is not named: $(cat "$WorkDir/home-30.err")"
[[ -z "$(ls -A "$WorkDir/caller-home")" ]] ||
    fail "the caller's HOME got $(ls -A "$WorkDir/caller-home")"
ok "a private home keeps the caller's HOME untouched; a process of it left running fails the script"
