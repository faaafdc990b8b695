#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, starting from a copy of its committed
# seed corpus (the committed corpus is never changed). Inputs under
# regressions/<target>/ are replayed first. Exits non-zero if any target crashes;
# the crashing input is kept and its path printed.
#   usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
BUILD_DIR=$1
SECONDS_EACH=$2
FUZZ_DIR=$(cd "$(dirname "$0")" && pwd)
TARGETS="fuzz_extraction fuzz_receive"
# Longest input libFuzzer generates, and the time after which one input counts
# as hung (the receive target's own limits end a read well before).
MAX_LEN=4096
INPUT_TIMEOUT_SECONDS=15

WORK=$(mktemp -d)
trap 'rm -rf "$WORK/corpus"' EXIT
FAILED=0

for TARGET in $TARGETS; do
    BINARY=$BUILD_DIR/fuzz/$TARGET
    NAME=${TARGET#fuzz_}
    if [ ! -x "$BINARY" ]; then
        echo "$TARGET: not built ($BINARY missing; configure with -DTALLYBROOK_BUILD_FUZZERS=ON)" >&2
        exit 2
    fi
    LOG=$WORK/$TARGET.log
    mkdir -p "$WORK/corpus/$NAME" "$WORK/artifacts/$NAME"
    cp "$FUZZ_DIR/corpus/$NAME/." "$WORK/corpus/$NAME/" -r

    if [ -d "$FUZZ_DIR/regressions/$NAME" ] && [ -n "$(ls -A "$FUZZ_DIR/regressions/$NAME")" ]; then
        if ! "$BINARY" "$FUZZ_DIR/regressions/$NAME"/* >"$WORK/$TARGET.regressions.log" 2>&1; then
            echo "$TARGET: a regression input fails again:" >&2
            tail -n 40 "$WORK/$TARGET.regressions.log" >&2
            FAILED=1
            continue
        fi
    fi

    STATUS=0
    "$BINARY" -max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" \
        -timeout="$INPUT_TIMEOUT_SECONDS" -print_final_stats=1 \
        -artifact_prefix="$WORK/artifacts/$NAME/" "$WORK/corpus/$NAME" >"$LOG" 2>&1 || STATUS=$?

    EXECS=$(sed -n 's/^stat::number_of_executed_units: *//p' "$LOG" | tail -n 1)
    RATE=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$LOG" | tail -n 1)
    COVERAGE=$(grep -E '^#[0-9]+' "$LOG" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+' || true)
    echo "$TARGET: ${EXECS:-?} executions, ${RATE:-?} exec/s, ${COVERAGE:-no coverage line}"
    if [ "$STATUS" -ne 0 ]; then
        echo "$TARGET: CRASH (exit $STATUS); inputs kept in $WORK/artifacts/$NAME/:" >&2
        ls "$WORK/artifacts/$NAME/" >&2
        grep -E 'ERROR|violated|SUMMARY|deadly signal|timeout' "$LOG" | head -n 20 >&2 || true
        echo "full log: $LOG" >&2
        FAILED=1
    fi
done

if [ "$FAILED" -eq 0 ]; then
    rm -rf "$WORK"
fi
exit "$FAILED"
