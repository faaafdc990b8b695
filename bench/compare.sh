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

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
# shellcheck source-path=SCRIPTDIR source=../tools/scripts/common.sh
source "$root/tools/scripts/common.sh"
server=$build/tools/sample-server/tallybrook-sample-server
once=$build/bench/bench_lookup_once
bare=$build/bench/bench_bare_client
extraction=$build/bench/bench_extraction
require_built "$server" "$once" "$bare" "$extraction"
require_tools hyperfine curl python3 grep

# Limits of this script, in one place.
lookup_runs=300
lookup_warmup=20
python_min_seconds=2 # each timing repeats the work for at least this long
extraction_repetitions=7 # medians of this many benchmark runs
# The sample player with the most rows, from the build's figures of the scripts.
TALLYBROOK_SCRIPT_VALUES=${TALLYBROOK_SCRIPT_VALUES:-$build/tests/lib/script-values.sh}
load_script_values
# shellcheck disable=SC2154 # set by load_script_values
player=$FullPlayer
# The host the product is built for; the sample service answers on loopback only.
# shellcheck disable=SC2154 # set by load_script_values
host=$HiscoresHost
[ "$host" = localhost ] || fail "$build is built for host $host; the sample service answers on localhost"

make_work_dir compare ServerPid

# (a) The sample service on a free port (port 0: the system picks one).
start_listening_server "$server" 127.0.0.1:0
port=$ServerPort
# shellcheck disable=SC2154 # set by load_script_values
url="http://$host:$port$HiscoresURLPath$player"
echo "sample service on 127.0.0.1:$port, looked up as $host"

# (b) Whole processes: one lookup against the bare C client, and curl.
hyperfine -N --warmup "$lookup_warmup" --runs "$lookup_runs" --export-json "$WorkDir/lookup.json" \
    -n ours "$once $host $port $player" \
    -n bare "$bare $host $port $HiscoresURLPath$player" \
    -n curl "curl -s $url -o /dev/null"

# (c) The same page files for every extractor.
"$extraction" --write-page "$WorkDir/page.html" --write-large-page "$WorkDir/large.html"
pattern=$("$extraction" --print-pattern)
"$extraction" --benchmark_filter='^BM_(Extract|Match)Realistic/jit|^BM_ExtractLarge/jit|^BM_PlainPcre2' \
    --benchmark_repetitions="$extraction_repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$WorkDir/ours.json" --benchmark_out_format=json

# (d) The goals' ratios, then Python and grep on the files for reference.
python3 "$root/bench/compare-report.py" "$pattern" "$WorkDir" "$python_min_seconds"
