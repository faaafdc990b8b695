#!/bin/sh
# bench/first-paint.sh [BUILD_DIR]: start-up to the first paint of the window,
# whole processes, the product's window against a bare Qt window of the same
# size built with the same flags, side by side in one run: first on a private
# Xvfb display, then on the offscreen platform. For each: hyperfine medians and
# their ratio, then the medians of the peak resident memory and their
# difference. BUILD_DIR defaults to "build" (relative to the repository).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
tallybrook=$build/bench/bench_first_paint_tallybrook
bare=$build/bench/bench_first_paint_bare
for program in "$tallybrook" "$bare"; do
    [ -x "$program" ] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 1; }
done
for tool in Xvfb hyperfine python3 timeout; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

# Limits of this script, in one place.
xvfb_wait_tenths=100 # how long Xvfb may take to pick its display
screen=1024x768x24
runs=100
warmup=5
memory_runs=10
single_run_seconds=10 # a program that has not painted by then is stuck
time_goal=1.1
memory_goal_mb=5

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The same private runtime directory for both programs, so that neither warns.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt "$xvfb_wait_tenths" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
display=:$(head -n 1 "$work/display")

# Peak resident memory of one run, in kB: GNU time where it is installed, else
# the figure the program reads from its own status at exit.
peak_kb() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M -o "$work/peak" "$@" 2>/dev/null
        tail -n 1 "$work/peak"
    else
        BENCH_PRINT_PEAK_RSS=1 "$@" 2>&1 >/dev/null | sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p'
    fi
}

# One platform: a checked run of each, the timings, then the memory.
measure() {
    label=$1
    for program in "$bare" "$tallybrook"; do
        if ! timeout "$single_run_seconds" "$program" >"$work/check.log" 2>&1; then
            echo "$(basename "$program") did not exit 0 after its first paint ($label):" >&2
            cat "$work/check.log" >&2
            exit 1
        fi
    done
    hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/$label.json" \
        -n bare "$bare" -n tallybrook "$tallybrook"
    for name in bare tallybrook; do
        program=$bare
        [ "$name" = tallybrook ] && program=$tallybrook
        : >"$work/$label-$name.rss"
        run=0
        while [ "$run" -lt "$memory_runs" ]; do
            peak_kb "$program" >>"$work/$label-$name.rss"
            run=$((run + 1))
        done
    done
}

echo "== Xvfb on $display"
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
measure xcb
echo "== offscreen platform"
unset DISPLAY
export QT_QPA_PLATFORM=offscreen
measure offscreen

python3 - "$work" "$time_goal" "$memory_goal_mb" <<'PYTHON'
import json, statistics, sys

work, time_goal, memory_goal = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])


def peaks(label, name):
    return [int(line) for line in open(f"{work}/{label}-{name}.rss") if line.strip()]


print(f"\n{'platform':<10} {'bare':>9} {'tallybrook':>11} {'ratio':>6} "
      f"{'bare RSS':>10} {'tb RSS':>10} {'diff':>8}")
for label in ("xcb", "offscreen"):
    results = {r["command"]: r for r in json.load(open(f"{work}/{label}.json"))["results"]}
    bare, ours = results["bare"]["median"], results["tallybrook"]["median"]
    bare_rss = statistics.median(peaks(label, "bare")) / 1024
    our_rss = statistics.median(peaks(label, "tallybrook")) / 1024
    print(f"{label:<10} {bare * 1e3:>7.2f}ms {ours * 1e3:>9.2f}ms {ours / bare:>6.3f} "
          f"{bare_rss:>8.2f}MB {our_rss:>8.2f}MB {our_rss - bare_rss:>6.2f}MB")
print(f"(medians of whole processes to the first paint; goal: ratio <= {time_goal}, "
      f"diff <= {memory_goal:g} MB)")
PYTHON
