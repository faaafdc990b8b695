#!/bin/bash
# bench/compare.sh [BUILD_DIR]: our row extraction (TRowExtractor over
# TRegExpr, JIT) against a plain PCRE2 loop with the same pattern and options
# compiled once, on the realistic and the large page: our layers cost at most
# 10% (<= 1.10); and, for reference only, Python's re.finditer and grep -oP on
# the same page files. BUILD_DIR defaults to "build" (relative to the
# repository).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=bench-lib.sh
source "$(dirname "$0")/bench-lib.sh"
set_build_dir "${1:-}"
readonly BuildDir
readonly Extraction=$BuildDir/bench/bench_extraction
require_built "$Extraction"
require_tools python3 grep

# Limits of this script, in one place.
readonly PythonMinSeconds=2 # each timing repeats the work for at least this long
readonly ExtractionRepetitions=7 # medians of this many benchmark runs

make_work_dir compare

# The same page files for every extractor.
"$Extraction" --write-page "$WorkDir/page.html" --write-large-page "$WorkDir/large.html"
Pattern=$("$Extraction" --print-pattern)
readonly Pattern
"$Extraction" --benchmark_filter='^BM_(Extract|Match)Realistic/jit|^BM_ExtractLarge/jit|^BM_PlainPcre2' \
    --benchmark_repetitions="$ExtractionRepetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$WorkDir/ours.json" --benchmark_out_format=json

# The goal's ratios, then Python and grep on the files for reference.
python3 "$SourceDir/bench/compare-report.py" "$Pattern" "$WorkDir" "$PythonMinSeconds"
