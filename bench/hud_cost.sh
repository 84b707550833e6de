#!/usr/bin/env bash
# The recording bar's cost: the process's CPU time during a take of N
# seconds (default 60) of the synthetic screen at 30 fps with the bar shown,
# expanded and pulsing, against the same take with the bar's role taken by
# the headless stand-in, both on the same private X server, alternating
# stand-in and bar R times (default 1). The takes, the X server and this
# script's own helpers are all held on the given cores (default 0,1). Prints
# each take's figures and the ratio of the process's CPU times (goal: at
# most 1.03), and the GUI thread's CPU time of both, where the bar's own
# work shows without the encoder's variation.
#
# Usage: bench/hud_cost.sh <build-dir> [cores, default 0,1] [seconds, default 60] [rounds, default 1]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target HudCostBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [cores] [seconds] [rounds]}
cores=${2:-0,1}
seconds=${3:-60}
rounds=${4:-1}
bench="$build/bench/HudCostBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the HudCostBench target first" >&2; exit 1; }
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null
. "$(dirname "$0")/private_display.sh"
display_cores=$cores
start_private_display hud +extension Composite +extension RANDR

cpu_of() { sed -n 's/^RESULT .* cpu_seconds=\([0-9.]*\).*/\1/p' "$1"; }
gui_of() { sed -n 's/^RESULT .*gui_thread_cpu_seconds=\([0-9.]*\).*/\1/p' "$1"; }
standin_total=0
bar_total=0
standin_gui=0
bar_gui=0
for round in $(seq "$rounds"); do
  for mode in stand-in bar; do
    RENDIVO_BENCH_SECONDS="$seconds" "$on_cores" "$cores" "$bench" "--$mode" >"$work/$mode.log" 2>&1 || {
      echo "the $mode take failed:" >&2; cat "$work/$mode.log" >&2; exit 1; }
    grep '^RESULT' "$work/$mode.log" | sed "s/^RESULT/round $round:/"
  done
  standin_total=$(echo "$standin_total + $(cpu_of "$work/stand-in.log")" | bc -l)
  bar_total=$(echo "$bar_total + $(cpu_of "$work/bar.log")" | bc -l)
  standin_gui=$(echo "$standin_gui + $(gui_of "$work/stand-in.log")" | bc -l)
  bar_gui=$(echo "$bar_gui + $(gui_of "$work/bar.log")" | bc -l)
done
ratio=$(echo "$bar_total / $standin_total" | bc -l)
printf 'RESULT cpu_stand_in=%.3f cpu_bar=%.3f ratio=%.4f goal_ratio=1.03 gui_thread_stand_in=%.3f gui_thread_bar=%.3f cores=%s (load average %s)\n' \
  "$standin_total" "$bar_total" "$ratio" "$standin_gui" "$bar_gui" "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)"
