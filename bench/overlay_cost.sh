#!/usr/bin/env bash
# The live annotation overlay's cost: the process's CPU time during a take
# of N seconds (default 60) of the synthetic 1920 x 1080 screen at 30 fps
# with 20 marks and a laser pointer moved every 1/30 s over the overlay,
# against the same take with the overlay's role taken by the headless
# stand-in, both on the same private X server with a compositing manager
# (xcompmgr) and held on two cores, alternating stand-in and overlay R times
# (default 1). Prints each take's figures and the ratio of the process's CPU
# times (goal: at most 1.05), and the GUI thread's CPU time of both.
#
# Usage: bench/overlay_cost.sh <build-dir> [seconds] [rounds]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target OverlayCostBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [seconds] [rounds]}
seconds=${2:-60}
rounds=${3:-1}
bench="$build/bench/OverlayCostBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the OverlayCostBench target first" >&2; exit 1; }
. "$(dirname "$0")/private_display.sh"
command -v xcompmgr >/dev/null || { echo "xcompmgr is missing (scripts/setup installs it)" >&2; exit 1; }
start_private_display overlay +extension Composite +extension RANDR
taskset -c "$other_cores" xcompmgr >"$work/xcompmgr.log" 2>&1 &
compositor_pid=$!
trap 'kill "$compositor_pid" 2>/dev/null || true; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

cpu_of() { sed -n 's/^RESULT .* cpu_seconds=\([0-9.]*\).*/\1/p' "$1"; }
gui_of() { sed -n 's/^RESULT .*gui_thread_cpu_seconds=\([0-9.]*\).*/\1/p' "$1"; }
standin_total=0
overlay_total=0
standin_gui=0
overlay_gui=0
for round in $(seq "$rounds"); do
  for mode in stand-in overlay; do
    RENDIVO_BENCH_SECONDS="$seconds" "$on_cores" 0,1 "$bench" "--$mode" >"$work/$mode.log" 2>&1 || {
      echo "the $mode take failed:" >&2; cat "$work/$mode.log" >&2; exit 1; }
    grep '^RESULT' "$work/$mode.log" | sed "s/^RESULT/round $round:/"
  done
  standin_total=$(echo "$standin_total + $(cpu_of "$work/stand-in.log")" | bc -l)
  overlay_total=$(echo "$overlay_total + $(cpu_of "$work/overlay.log")" | bc -l)
  standin_gui=$(echo "$standin_gui + $(gui_of "$work/stand-in.log")" | bc -l)
  overlay_gui=$(echo "$overlay_gui + $(gui_of "$work/overlay.log")" | bc -l)
done
ratio=$(echo "$overlay_total / $standin_total" | bc -l)
printf 'RESULT cpu_stand_in=%.3f cpu_overlay=%.3f ratio=%.4f goal_ratio=1.05 gui_thread_stand_in=%.3f gui_thread_overlay=%.3f\n' \
  "$standin_total" "$overlay_total" "$ratio" "$standin_gui" "$overlay_gui"
