#!/bin/bash
# Runs every ctest suite of a build configured with -DTALLYBROOK_SANITIZE=ON
# (core, window, end-to-end) and fails on any AddressSanitizer,
# LeakSanitizer or UndefinedBehaviorSanitizer report. AddressSanitizer and
# LeakSanitizer reports count even from a process whose exit code nobody checks
# (a server a test starts, a binary an end-to-end driver runs).
#
#   run-asan-tests.sh BUILD_DIR [CTEST_ARG...]
#
# AddressSanitizer and LeakSanitizer reports are written to
# BUILD_DIR/sanitizer-reports/ and printed at the end. The output of every test
# goes to BUILD_DIR/sanitizer-tests.log; only progress and the output of failed
# tests are shown.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../scripts/common.sh
source "$(dirname "$0")/../scripts/common.sh"

readonly ReportsDirName=sanitizer-reports
readonly OutputLogName=sanitizer-tests.log
# Seconds for a test that sets no time-out of its own, so that a hang ends the run.
readonly DefaultTestTimeout=300
# What a report's first line holds; the output of every test is searched for it.
readonly ReportPattern='runtime error:|ERROR: (AddressSanitizer|LeakSanitizer)'
readonly ProgressPattern='^ *[0-9]+/[0-9]+ Test +#|tests passed|tests FAILED|^[[:space:]]*[0-9]+ - '
# Qt's libraries keep no frame pointers, so the stack taken the fast way at an
# allocation ends at the first Qt frame. The tests with this label run with
# full allocation stacks, so that lsan.supp can name the Qt function (not a
# whole Qt library) that a leak of Qt's own under a screen reader passes through.
readonly FullStackLabel=a11y

# ctest -V prefixes each line a test prints with the test's number.
print_failed_output() {
    local Number
    sed -nE 's/^[[:space:]]*([0-9]+) - .*/\1/p' "$OutputLog" | while read -r Number; do
        echo "--- output of test $Number"
        grep "^$Number: " "$OutputLog" || true
    done
}

[[ $# -ge 1 ]] || fail "usage: $0 BUILD_DIR [CTEST_ARG...]"
BuildDir=$(cd "$1" && pwd) || fail "no build directory $1"
shift
ScriptDir=$(cd "$(dirname "$0")" && pwd)

grep -qx 'TALLYBROOK_SANITIZE:BOOL=ON' "$BuildDir/CMakeCache.txt" 2>/dev/null ||
    fail "$BuildDir is not configured with -DTALLYBROOK_SANITIZE=ON"

ReportDir="$BuildDir/$ReportsDirName"
rm -rf "$ReportDir"
mkdir -p "$ReportDir"

# Every process writes its AddressSanitizer and LeakSanitizer reports to
# REPORTDIR/asan.<pid>; a file there is a failure whatever the exit code of the
# test was. g++'s UndefinedBehaviorSanitizer runtime ignores log_path next to
# AddressSanitizer and writes to stderr, so those reports are found in the test
# output. abort_on_error makes the process that found a problem end at once
# with SIGABRT, so its test fails too.
readonly AsanOptions="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2:log_path=$ReportDir/asan"
export LSAN_OPTIONS="suppressions=$ScriptDir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1:report_error_type=1"

OutputLog="$BuildDir/$OutputLogName"
: >"$OutputLog"
Status=0
ASAN_OPTIONS=$AsanOptions ctest --test-dir "$BuildDir" -V --timeout "$DefaultTestTimeout" \
    -j "$(nproc)" -LE "$FullStackLabel" "$@" >>"$OutputLog" 2>&1 || Status=$?
ASAN_OPTIONS=$AsanOptions:fast_unwind_on_malloc=0 ctest --test-dir "$BuildDir" -V \
    --timeout "$DefaultTestTimeout" -j "$(nproc)" -L "$FullStackLabel" "$@" \
    >>"$OutputLog" 2>&1 || Status=$?
grep -E "$ProgressPattern" "$OutputLog" || true
((Status == 0)) || print_failed_output

shopt -s nullglob
Reports=("$ReportDir"/*)
for Report in "${Reports[@]}"; do
    echo "=== $(basename "$Report")"
    cat "$Report"
done
if ((${#Reports[@]} > 0)); then
    fail "${#Reports[@]} sanitizer report(s) in $ReportDir"
fi
if grep -E "$ReportPattern" "$OutputLog"; then
    fail "sanitizer reports in the test output ($OutputLog)"
fi
((Status == 0)) || fail "ctest failed (exit code $Status)"
echo "run-asan-tests: all tests passed, no sanitizer reports"
