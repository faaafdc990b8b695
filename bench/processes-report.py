#!/usr/bin/env python3
"""processes-report.py WORK_DIR START_UP_GOAL LOOKUP_GOAL MEMORY_GOAL_MB: the table of bench/processes.sh.

Reads the paired runs' PLATFORM-FIGURE.json and the peak resident memory files
PLATFORM-NAME.rss from WORK_DIR and prints, for each platform and figure, the
medians of the times and the median of the rounds' ratios.
"""
import json, statistics, sys

work = sys.argv[1]
goals = {"start-up": float(sys.argv[2]), "lookup": float(sys.argv[3])}
memory_goal = float(sys.argv[4])


def peaks(label, name):
    return [int(line) for line in open(f"{work}/{label}-{name}.rss") if line.strip()]


def verdict(value, goal):
    return "within" if value <= goal else "OVER"


print(f"\n{'platform':<10} {'figure':<9} {'bare':>9} {'tallybrook':>11} {'ratio':>6}  goal")
for label in ("xcb", "offscreen"):
    for figure, goal in goals.items():
        times = json.load(open(f"{work}/{label}-{figure}.json"))
        bare, ours = statistics.median(times["bare"]), statistics.median(times["tallybrook"])
        ratio = statistics.median(ours_time / bare_time for bare_time, ours_time
                                  in zip(times["bare"], times["tallybrook"]))
        print(f"{label:<10} {figure:<9} {bare * 1e3:>7.2f}ms {ours * 1e3:>9.2f}ms {ratio:>6.3f}"
              f"  <= {goal}: {verdict(ratio, goal)}")
print("(medians of whole processes run in shuffled pairs; ratio: the median of the pairs' "
      "ratios; start-up: launch to the first frame; lookup: launch, first frame, one lookup, "
      "exit)")

print(f"\n{'platform':<10} {'bare RSS':>10} {'tb RSS':>10} {'diff':>8}  (start-up, medians)")
for label in ("xcb", "offscreen"):
    bare_rss = statistics.median(peaks(label, "bare")) / 1024
    our_rss = statistics.median(peaks(label, "tallybrook")) / 1024
    difference = our_rss - bare_rss
    print(f"{label:<10} {bare_rss:>8.2f}MB {our_rss:>8.2f}MB {difference:>6.2f}MB"
          f"  <= {memory_goal:g} MB: {verdict(difference, memory_goal)}")
