#!/usr/bin/env python3
"""paired-runs.py OUT_JSON ROUNDS WARMUP TIMEOUT_S NAME=PROGRAM...: whole processes timed side by side.

Each round runs every program once, in an order shuffled anew each round, so
that a change in the load of a shared machine meets all of them alike (run one
after another in blocks, a busier minute would fall on one program alone).
OUT_JSON gets each program's wall times in seconds, round by round. A run that
takes longer than TIMEOUT_S (whole) seconds is stuck and ends the script, as
does a program that exits with other than 0.
"""
import json, random, signal, subprocess, sys, time

out, rounds, warmup, timeout = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
programs = dict(argument.split("=", 1) for argument in sys.argv[5:])
# Fixed, so that two runs of the script take the same orders.
shuffle = random.Random(20261219)


class Stuck(Exception):
    pass


def on_alarm(signum, frame):
    raise Stuck()


signal.signal(signal.SIGALRM, on_alarm)


def run(program):
    # Waited for without a time-out of subprocess's own: that one polls with
    # sleeps of up to 50 ms and would add them to every time. The alarm ends
    # a run that hangs.
    start = time.perf_counter()
    child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    signal.alarm(timeout)
    try:
        status = child.wait()
    except Stuck:
        child.kill()
        sys.exit(f"{program} ran longer than {timeout} s")
    finally:
        signal.alarm(0)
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
