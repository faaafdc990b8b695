#!/usr/bin/env python3
"""compare-report.py PATTERN WORK_DIR MIN_SECONDS: the tables of bench/compare.sh.

Reads hyperfine's lookup.json and Google Benchmark's ours.json from WORK_DIR,
times Python's re and grep -oP on the page files there, and prints every ratio.
"""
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
