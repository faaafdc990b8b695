#!/usr/bin/env python3
"""first-paint-report.py WORK_DIR TIME_GOAL MEMORY_GOAL_MB: the table of bench/first-paint.sh.

Reads the paired runs' PLATFORM.json and the peak resident memory files
PLATFORM-NAME.rss from WORK_DIR and prints the medians of the times and the
median of the rounds' ratios.
"""
import json, statistics, sys

work, time_goal, memory_goal = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])


def peaks(label, name):
    return [int(line) for line in open(f"{work}/{label}-{name}.rss") if line.strip()]


print(f"\n{'platform':<10} {'bare':>9} {'tallybrook':>11} {'ratio':>6} "
      f"{'bare RSS':>10} {'tb RSS':>10} {'diff':>8}")
for label in ("xcb", "offscreen"):
    times = json.load(open(f"{work}/{label}.json"))
    bare, ours = statistics.median(times["bare"]), statistics.median(times["tallybrook"])
    ratio = statistics.median(ours_time / bare_time
                              for bare_time, ours_time in zip(times["bare"], times["tallybrook"]))
    bare_rss = statistics.median(peaks(label, "bare")) / 1024
    our_rss = statistics.median(peaks(label, "tallybrook")) / 1024
    print(f"{label:<10} {bare * 1e3:>7.2f}ms {ours * 1e3:>9.2f}ms {ratio:>6.3f} "
          f"{bare_rss:>8.2f}MB {our_rss:>8.2f}MB {our_rss - bare_rss:>6.2f}MB")
print(f"(medians of whole processes to the first paint, run in shuffled pairs; ratio: the "
      f"median of the pairs' ratios, goal <= {time_goal}; "
      f"diff <= {memory_goal:g} MB)")
