#!/usr/bin/env python3
"""compare-report.py PATTERN WORK_DIR MIN_SECONDS: the tables of bench/compare.sh.

Reads Google Benchmark's ours.json from WORK_DIR and prints the goal: our
extraction against a plain PCRE2 loop. Then, for reference only, Python's re
and grep -oP timed on the page files there.
"""
import json, re, statistics, subprocess, sys, time

pattern, work, min_seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
seconds_per_unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
layer_goal = 1.10


def median_seconds(action):
    times, start = [], time.perf_counter()
    while len(times) < 3 or time.perf_counter() - start < min_seconds:
        began = time.perf_counter()
        action()
        times.append(time.perf_counter() - began)
    return statistics.median(times)


# Median of the repetitions, by benchmark name without the "/manual_time" suffix.
ours = {}
for run in json.load(open(f"{work}/ours.json"))["benchmarks"]:
    if run.get("aggregate_name") == "median":
        name = run["run_name"].removesuffix("/manual_time")
        ours[name] = (run["real_time"] * seconds_per_unit[run["time_unit"]], int(run["rows"]))

print("our layers against a plain PCRE2 loop, pattern compiled once (JIT; medians of "
      "repeated runs):")
print(f"{'page':<10} {'rows':>7} {'ours':>11} {'plain':>11} {'ours/plain':>11}")
for label, our_name, plain_name in (
        ("realistic", "BM_MatchRealistic/jit", "BM_PlainPcre2Realistic"),
        ("large", "BM_ExtractLarge/jit", "BM_PlainPcre2Large")):
    (our_time, our_rows), (plain_time, plain_rows) = ours[our_name], ours[plain_name]
    print(f"{label:<10} {our_rows:>7} {our_time * 1e3:>9.4f}ms {plain_time * 1e3:>9.4f}ms "
          f"{our_time / plain_time:>11.2f} (goal <= {layer_goal:.2f})")
    if our_rows != plain_rows:
        print(f"  row counts differ: ours {our_rows}, plain {plain_rows}")
lookup_time = ours["BM_ExtractRealistic/jit"][0]
print(f"realistic as a lookup runs it (new expression object, compiled code reused): "
      f"{lookup_time * 1e3:.4f}ms")

regex = re.compile(pattern.encode(), re.IGNORECASE | re.MULTILINE)
print("\nfor reference only (no goal; grep times include process start):")
print(f"{'page':<10} {'bytes':>11} {'rows':>7} {'ours':>11} {'python re':>11} "
      f"{'grep -oP':>11}")
for label, file, name in (("realistic", "page.html", "BM_ExtractRealistic/jit"),
                          ("large", "large.html", "BM_ExtractLarge/jit")):
    data = open(f"{work}/{file}", "rb").read()
    python_rows = sum(1 for _ in regex.finditer(data))
    python_time = median_seconds(lambda: [m.groups() for m in regex.finditer(data)])
    grep = ["grep", "-oiP", pattern, f"{work}/{file}"]
    grep_rows = subprocess.run(grep, capture_output=True).stdout.count(b"\n")
    # Not /dev/null: GNU grep stops at the first match when its output is discarded.
    with open(f"{work}/grep.out", "wb") as sink:
        grep_time = median_seconds(lambda: subprocess.run(grep, stdout=sink))
    our_time, our_rows = ours[name]
    print(f"{label:<10} {len(data):>11} {our_rows:>7} {our_time * 1e3:>9.4f}ms "
          f"{python_time * 1e3:>9.3f}ms {grep_time * 1e3:>9.3f}ms")
    if not our_rows == python_rows == grep_rows:
        print(f"  row counts differ: ours {our_rows}, python {python_rows}, grep {grep_rows}")
