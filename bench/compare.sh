#!/bin/sh
# bench/compare.sh [BUILD_DIR]: one run, side by side,
#   - a whole-process lookup (bench_lookup_once) against curl fetching the same
#     page from the same sample service, under hyperfine;
#   - our row extraction against Python's re.finditer and grep -oP on the same
#     page files (the realistic page and the large page);
# then the ratios. BUILD_DIR defaults to "build" (relative to the repository).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
server=$build/tools/sample-server/tallybrook-sample-server
once=$build/bench/bench_lookup_once
extraction=$build/bench/bench_extraction
for program in "$server" "$once" "$extraction"; do
    [ -x "$program" ] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 1; }
done
for tool in hyperfine curl python3 grep; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

# Limits of this script, in one place.
server_wait_tenths=50 # how long the service may take to listen
lookup_runs=300
lookup_warmup=20
python_min_seconds=2 # each timing repeats the work for at least this long
player=Brookfell

work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# (a) The sample service on a free port (port 0: the system picks one).
"$server" 127.0.0.1:0 >"$work/server.out" &
server_pid=$!
tries=0
until grep -q '^listening on ' "$work/server.out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt "$server_wait_tenths" ] || ! kill -0 "$server_pid" 2>/dev/null; then
        echo "the sample service did not start" >&2
        exit 1
    fi
    sleep 0.1
done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
url="http://127.0.0.1:$port/lang/en/aff/game/hiscorepersonal.ws?user1=$player"
echo "sample service on 127.0.0.1:$port"

# (b) Whole processes: one lookup against curl.
hyperfine -N --warmup "$lookup_warmup" --runs "$lookup_runs" --export-json "$work/lookup.json" \
    "$once 127.0.0.1 $port $player" \
    "curl -s $url -o /dev/null"

# (c) The same page files for every extractor.
"$extraction" --write-page "$work/page.html" --write-large-page "$work/large.html"
pattern=$("$extraction" --print-pattern)
"$extraction" --benchmark_filter='^BM_(Extract|Match)Realistic$|^BM_ExtractLarge$' \
    --benchmark_out="$work/ours.json" --benchmark_out_format=json

# (d) Python and grep on the files, then every ratio.
python3 - "$pattern" "$work" "$python_min_seconds" <<'PYTHON'
import json, re, statistics, subprocess, sys, time

pattern, work, min_seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
seconds_per_unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def median_seconds(action):
    times, start = [], time.perf_counter()
    while len(times) < 3 or time.perf_counter() - start < min_seconds:
        began = time.perf_counter()
        action()
        times.append(time.perf_counter() - began)
    return statistics.median(times)


ours = {}
for run in json.load(open(f"{work}/ours.json"))["benchmarks"]:
    ours[run["name"]] = (run["real_time"] * seconds_per_unit[run["time_unit"]], int(run["rows"]))

lookup = {r["command"].split()[0].rsplit("/", 1)[-1]: r for r in
          json.load(open(f"{work}/lookup.json"))["results"]}
once, curl = lookup["bench_lookup_once"], lookup["curl"]
print(f"\nlookup as a whole process: ours {once['median'] * 1e3:.2f} ms, "
      f"curl {curl['median'] * 1e3:.2f} ms (medians); ours/curl = "
      f"{once['median'] / curl['median']:.2f} (goal <= 0.5)")

regex = re.compile(pattern.encode(), re.IGNORECASE | re.MULTILINE)
print(f"\n{'page':<10} {'bytes':>11} {'rows':>7} {'ours':>11} {'python re':>11} "
      f"{'grep -oP':>11} {'python/ours':>12} {'grep/ours':>10}")
for label, file, name in (("realistic", "page.html", "BM_ExtractRealistic"),
                          ("large", "large.html", "BM_ExtractLarge")):
    data = open(f"{work}/{file}", "rb").read()
    python_rows = sum(1 for _ in regex.finditer(data))
    python_time = median_seconds(lambda: [m.groups() for m in regex.finditer(data)])
    grep = ["grep", "-oiP", pattern, f"{work}/{file}"]
    grep_rows = subprocess.run(grep, capture_output=True).stdout.count(b"\n")
    # Not /dev/null: GNU grep stops at the first match when its output is discarded.
    with open(f"{work}/grep.out", "wb") as sink:
        grep_time = median_seconds(lambda: subprocess.run(grep, stdout=sink))
    our_time, our_rows = ours[name]
    if label == "realistic":
        python_time_realistic = python_time
    print(f"{label:<10} {len(data):>11} {our_rows:>7} {our_time * 1e3:>9.3f}ms "
          f"{python_time * 1e3:>9.3f}ms {grep_time * 1e3:>9.3f}ms "
          f"{python_time / our_time:>11.1f}x {grep_time / our_time:>9.1f}x")
    if not our_rows == python_rows == grep_rows:
        print(f"  row counts differ: ours {our_rows}, python {python_rows}, grep {grep_rows}")
match_time = ours["BM_MatchRealistic"][0]
print(f"realistic, pattern compiled beforehand: ours {match_time * 1e3:.3f}ms, "
      f"python/ours {python_time_realistic / match_time:.1f}x")
print("(ours as a lookup runs it compiles the pattern first; python reuses its compiled pattern;")
print(" goal on the realistic page: python/ours >= 100; grep times include process start)")
PYTHON
