#!/usr/bin/env python3
"""paired-runs.py OUT_JSON ROUNDS WARMUP TIMEOUT_S NAME=PROGRAM...: whole processes timed side by side.

Each round runs every program once, in an order shuffled anew each round, so
that a change in the load of a shared machine meets all of them alike (run one
after another in blocks, a busier minute would fall on one program alone).
A run that takes longer than TIMEOUT_S seconds is stuck and ends the script.
OUT_JSON gets each program's wall times in seconds, round by round. A program
that exits with other than 0 ends the script with its status.
"""
import json, random, subprocess, sys, time

out, rounds, warmup, timeout = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
programs = dict(argument.split("=", 1) for argument in sys.argv[5:])
# Fixed, so that two runs of the script take the same orders.
shuffle = random.Random(20261219)


def run(program):
    start = time.perf_counter()
    status = subprocess.run([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=timeout).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{program} exited with {status}")
    return elapsed


times = {name: [] for name in programs}
for round_number in range(warmup + rounds):
    order = list(programs)
    shuffle.shuffle(order)
    for name in order:
        elapsed = run(programs[name])
        if round_number >= warmup:
            times[name].append(elapsed)
json.dump(times, open(out, "w"))
