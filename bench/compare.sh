#!/bin/bash
# bench/compare.sh [BUILD_DIR]: one run, side by side, with two goals:
#   - a whole-process lookup (bench_lookup_once, the host as shipped) against
#     the least a C program does for it (bench_bare_client: look the host up,
#     connect, one send, read to "</html>") on the same sample service, under
#     hyperfine: ours/bare <= 1.5; curl on the same page for reference only
#     (its time is mostly loading its own libraries);
#   - our row extraction (TRowExtractor over TRegExpr, JIT) against a plain
#     PCRE2 loop with the same pattern and options compiled once, on the
#     realistic and the large page: our layers cost at most 10% (<= 1.10);
# and, for reference only, Python's re.finditer and grep -oP on the same page
# files. BUILD_DIR defaults to "build" (relative to the repository).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=bench-lib.sh
source "$(dirname "$0")/bench-lib.sh"
set_build_dir "${1:-}"
readonly BuildDir
readonly SampleServer=$BuildDir/tools/sample-server/tallybrook-sample-server
readonly Once=$BuildDir/bench/bench_lookup_once
readonly Bare=$BuildDir/bench/bench_bare_client
readonly Extraction=$BuildDir/bench/bench_extraction
require_built "$SampleServer" "$Once" "$Bare" "$Extraction"
require_tools hyperfine curl python3 grep

# Limits of this script, in one place.
readonly LookupRuns=300
readonly LookupWarmup=20
readonly PythonMinSeconds=2 # each timing repeats the work for at least this long
readonly ExtractionRepetitions=7 # medians of this many benchmark runs
# The sample player with the most rows, from the build's figures of the scripts.
load_build_values
# shellcheck disable=SC2154 # set by load_script_values
readonly Player=$FullPlayer
# The host the product is built for; the sample service answers on loopback only.
# shellcheck disable=SC2154 # set by load_script_values
readonly Host=$HiscoresHost
[[ $Host == localhost ]] ||
    fail "$BuildDir is built for host $Host; the sample service answers on localhost"

make_work_dir compare ServerPid

# (a) The sample service on a free port (port 0: the system picks one).
start_listening_server "$SampleServer" 127.0.0.1:0
readonly Port=$ServerPort
# shellcheck disable=SC2154 # set by load_script_values
readonly Url="http://$Host:$Port$HiscoresURLPath$Player"
echo "sample service on 127.0.0.1:$Port, looked up as $Host"

# (b) Whole processes: one lookup against the bare C client, and curl.
hyperfine -N --warmup "$LookupWarmup" --runs "$LookupRuns" --export-json "$WorkDir/lookup.json" \
    -n ours "$Once $Host $Port $Player" \
    -n bare "$Bare $Host $Port $HiscoresURLPath$Player" \
    -n curl "curl -s $Url -o /dev/null"

# (c) The same page files for every extractor.
"$Extraction" --write-page "$WorkDir/page.html" --write-large-page "$WorkDir/large.html"
Pattern=$("$Extraction" --print-pattern)
readonly Pattern
"$Extraction" --benchmark_filter='^BM_(Extract|Match)Realistic/jit|^BM_ExtractLarge/jit|^BM_PlainPcre2' \
    --benchmark_repetitions="$ExtractionRepetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$WorkDir/ours.json" --benchmark_out_format=json

# (d) The goals' ratios, then Python and grep on the files for reference.
python3 "$SourceDir/bench/compare-report.py" "$Pattern" "$WorkDir" "$PythonMinSeconds"
