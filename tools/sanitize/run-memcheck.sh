#!/bin/bash
# Runs the core test programs of a build without sanitizers under valgrind's
# memcheck and fails on any test failure, memory error or definite or indirect
# leak. memcheck.supp holds the tool's known false reports, each explained.
#
#   run-memcheck.sh BUILD_DIR
#
# Valgrind's messages go to BUILD_DIR/memcheck/PROGRAM.valgrind.log, the
# program's own output to BUILD_DIR/memcheck/PROGRAM.log.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../scripts/common.sh
source "$(dirname "$0")/../scripts/common.sh"

readonly CoreTestsDir=tests/core
readonly LogDirName=memcheck
readonly CallerFrames=30

[[ $# -eq 1 ]] || fail "usage: $0 BUILD_DIR"
BuildDir=$(cd "$1" && pwd) || fail "no build directory $1"
ScriptDir=$(cd "$(dirname "$0")" && pwd)
command -v valgrind >/dev/null || fail "valgrind is not installed (Debian: valgrind)"
# Valgrind cannot run what AddressSanitizer instruments.
if grep -qx 'TALLYBROOK_SANITIZE:BOOL=ON' "$BuildDir/CMakeCache.txt" 2>/dev/null; then
    fail "$BuildDir is a sanitizer build; give a build without -DTALLYBROOK_SANITIZE=ON"
fi

shopt -s nullglob
Programs=("$BuildDir/$CoreTestsDir"/*Test)
((${#Programs[@]} > 0)) || fail "no test programs in $BuildDir/$CoreTestsDir; build first"

LogDir="$BuildDir/$LogDirName"
rm -rf "$LogDir"
mkdir -p "$LogDir"

Failed=0
for Program in "${Programs[@]}"; do
    Name=$(basename "$Program")
    Status=0
    valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --error-exitcode=1 --track-origins=yes --num-callers="$CallerFrames" \
        --suppressions="$ScriptDir/memcheck.supp" --log-file="$LogDir/$Name.valgrind.log" \
        "$Program" >"$LogDir/$Name.log" 2>&1 || Status=$?
    Summary=$(grep -h "ERROR SUMMARY" "$LogDir/$Name.valgrind.log" | sed 's/^==[0-9]*== //')
    Tests=$(grep -E '^\[  (PASSED|FAILED)  \] [0-9]+ test' "$LogDir/$Name.log" | tr '\n' ' ')
    echo "$Name: ${Tests:-no test summary}| $Summary"
    if ((Status != 0)); then
        Failed=$((Failed + 1))
        grep -E '^\[  FAILED  \]' "$LogDir/$Name.log" || true
        grep -v '^==[0-9]*== *$' "$LogDir/$Name.valgrind.log" || true
    fi
done
((Failed == 0)) || fail "$Failed of ${#Programs[@]} programs failed under memcheck (logs in $LogDir)"
echo "run-memcheck: ${#Programs[@]} programs clean"
