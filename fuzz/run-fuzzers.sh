#!/bin/bash
# Runs every fuzz target for SECONDS each, starting from a copy of its committed
# seed corpus (the committed corpus is never changed). Inputs under
# regressions/<target>/ are replayed first. Exits non-zero if any target
# crashes; the crashing inputs are kept in BUILD_DIR/fuzz-artifacts/<target>/
# and their paths printed.
#   usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../tools/scripts/common.sh
source "$(dirname "$0")/../tools/scripts/common.sh"

[[ $# -eq 2 ]] || fail "usage: $0 BUILD_DIR SECONDS"
readonly BuildDir=$1 SecondsEach=$2
FuzzDir=$(cd "$(dirname "$0")" && pwd)
readonly FuzzDir
readonly Targets=(fuzz_extraction fuzz_receive)
# Longest input libFuzzer generates, and the time after which one input counts
# as hung (the receive target's own limits end a read well before).
readonly MaxLen=4096
readonly InputTimeoutSeconds=15

for Target in "${Targets[@]}"; do
    [[ -x "$BuildDir/fuzz/$Target" ]] ||
        fail "$Target: not built ($BuildDir/fuzz/$Target missing; cmake --preset fuzz)"
done
make_work_dir fuzz
Failed=0

for Target in "${Targets[@]}"; do
    Binary=$BuildDir/fuzz/$Target
    Name=${Target#fuzz_}
    Log=$WorkDir/$Target.log
    Artifacts=$BuildDir/fuzz-artifacts/$Name
    mkdir -p "$WorkDir/corpus/$Name" "$Artifacts"
    cp -r "$FuzzDir/corpus/$Name/." "$WorkDir/corpus/$Name/"

    if [[ -d "$FuzzDir/regressions/$Name" && -n "$(ls -A "$FuzzDir/regressions/$Name")" ]]; then
        if ! "$Binary" "$FuzzDir/regressions/$Name"/* >"$WorkDir/$Target.regressions.log" 2>&1; then
            echo "$Target: a regression input fails again:" >&2
            tail -n 40 "$WorkDir/$Target.regressions.log" >&2
            Failed=1
            continue
        fi
    fi

    Status=0
    "$Binary" -max_total_time="$SecondsEach" -max_len="$MaxLen" \
        -timeout="$InputTimeoutSeconds" -print_final_stats=1 \
        -artifact_prefix="$Artifacts/" "$WorkDir/corpus/$Name" >"$Log" 2>&1 || Status=$?

    Execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$Log" | tail -n 1)
    Rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$Log" | tail -n 1)
    Coverage=$(grep -E '^#[0-9]+' "$Log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+' || true)
    echo "$Target: ${Execs:-?} executions, ${Rate:-?} exec/s, ${Coverage:-no coverage line}"
    if ((Status != 0)); then
        echo "$Target: CRASH (exit $Status); inputs kept in $Artifacts/:" >&2
        ls "$Artifacts/" >&2
        grep -E 'ERROR|violated|SUMMARY|deadly signal|timeout' "$Log" | head -n 20 >&2 || true
        Failed=1
    fi
done

((Failed == 0)) || fail "a fuzz target failed (the logs' last lines follow)"
