#!/usr/bin/env bash
# The live annotation overlay's cost: takes of N seconds (default 60) of the
# synthetic 1920 x 1080 screen at 30 fps with 20 marks and a laser pointer
# moved every 1/30 s over the overlay, against the same take with the
# overlay's role taken by the headless stand-in, on one private X server
# with a compositing manager (xcompmgr). The bench, the X server and the
# compositing manager all run on the given cores, and the CPU time of all
# three is counted: the server and the compositor draw what the overlay
# shows. R rounds (default 3) of one pair each, the order alternating
# (stand-in first, then overlay first, ...).
#
# Per round and as min/median/max over the rounds:
#   ratio_take       whole takes compared: process + X server + compositor,
#                    the screen's encoding included (goal: at most 1.05);
#   ratio_no_encode  the same without the take's capture and encoding
#                    threads, about one core of 1080p encoding that both
#                    sides spend alike and that hides the overlay's share;
#   extra_per_min    what the overlay adds, CPU-s per minute, encoding left out;
#   gui/x/comp_per_min  the overlay's GUI thread, X server and compositor,
#                    CPU-s per minute (the stand-in's in brackets);
#   written/dropped  each take's screen frames written and dropped (of
#                    30 a second), the stand-in's and the overlay's: a take
#                    that drops frames encodes fewer and looks cheaper, so
#                    its ratio is only fair when both wrote alike.
#
# Usage: bench/overlay_cost.sh <build-dir> <cores, e.g. 6,7> [seconds] [rounds]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target OverlayCostBench)
set -euo pipefail

usage="usage: $0 <build-dir> <cores> [seconds] [rounds]"
build=${1:?$usage}
bench_cores=${2:?$usage}
seconds=${3:-60}
rounds=${4:-3}
bench="$build/bench/OverlayCostBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the OverlayCostBench target first" >&2; exit 1; }
# Every process started from here on inherits the given cores.
taskset -cp "$bench_cores" $$ >/dev/null
. "$(dirname "$0")/private_display.sh"
command -v xcompmgr >/dev/null || { echo "xcompmgr is missing (scripts/setup installs it)" >&2; exit 1; }
display_cores=$bench_cores
start_private_display overlay +extension Composite +extension RANDR
taskset -c "$bench_cores" xcompmgr >"$work/xcompmgr.log" 2>&1 &
compositor_pid=$!
trap 'kill "$compositor_pid" 2>/dev/null || true; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

field() { sed -n "s/^RESULT .* $2=\([0-9.]*\).*/\1/p" "$1"; }
take() {
  local mode=$1
  QT_LOGGING_RULES="com.marrowfield.rendivo.capture.info=true" \
    RENDIVO_BENCH_SECONDS="$seconds" RENDIVO_BENCH_X_PID="$xvfb_pid" RENDIVO_BENCH_COMPOSITOR_PID="$compositor_pid" \
    "$on_cores" "$bench_cores" "$bench" "--$mode" >"$work/$mode.log" 2>&1 || {
    echo "the $mode take failed:" >&2; cat "$work/$mode.log" >&2; exit 1; }
}
# "written dropped": the screen track's frames in one take's log (its
# writer's closing line).
frames_of() {
  local counts
  counts=$(sed -n 's/.*\[screen\] finished: \([0-9]*\) samples, \([0-9]*\) dropped.*/\1 \2/p' "$1" | tail -1)
  echo "${counts:-? ?}"
}
# whole | no_encode | gui | x | comp of one take's log
figures() {
  local log=$1 cpu gui enc x comp
  cpu=$(field "$log" cpu_seconds); gui=$(field "$log" gui_thread_cpu_seconds)
  enc=$(field "$log" encoding_cpu_seconds); x=$(field "$log" x_server_cpu_seconds)
  comp=$(field "$log" compositor_cpu_seconds)
  echo "$cpu $enc $gui $x $comp" | awk '{ printf "%.3f %.3f %.3f %.3f %.3f", $1 + $4 + $5, $1 - $2 + $4 + $5, $3, $4, $5 }'
}

: >"$work/rounds"
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then order="stand-in overlay"; else order="overlay stand-in"; fi
  for mode in $order; do take "$mode"; done
  read -r sw sn sg sx sc <<<"$(figures "$work/stand-in.log")"
  read -r ow on og ox oc <<<"$(figures "$work/overlay.log")"
  read -r s_written s_dropped <<<"$(frames_of "$work/stand-in.log")"
  read -r o_written o_dropped <<<"$(frames_of "$work/overlay.log")"
  echo "$sw $sn $sg $sx $sc $ow $on $og $ox $oc" | awk -v r="$round" -v s="$seconds" -v o="$order" \
    -v frames="written=$s_written/$o_written dropped=$s_dropped/$o_dropped" '{
    m = 60 / s
    printf "round %d (%s): ratio_take=%.4f ratio_no_encode=%.3f extra_per_min=%.2f gui_per_min=%.2f [%.2f] x_per_min=%.2f [%.2f] comp_per_min=%.2f [%.2f] %s (stand-in/overlay)\n",
      r, o, $6 / $1, $7 / $2, ($7 - $2) * m, $8 * m, $3 * m, $9 * m, $4 * m, $10 * m, $5 * m, frames
    printf "%f %f %f %f %f %f", $6 / $1, $7 / $2, ($7 - $2) * m, $8 * m, $9 * m, $10 * m >> "/dev/stderr"
  }' 2>>"$work/rounds"
  echo " $s_written $o_written $s_dropped $o_dropped" >>"$work/rounds"
done

stats() {  # column of $work/rounds -> min/median/max
  cut -d' ' -f"$1" "$work/rounds" | sort -g | awk '{ v[NR] = $1 } END {
    med = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4g/%.4g/%.4g", v[1], med, v[NR] }'
}
echo "RESULT rounds=$rounds seconds=$seconds cores=$bench_cores (min/median/max) ratio_take=$(stats 1) goal_ratio_take=1.05" \
  "ratio_no_encode=$(stats 2) extra_per_min=$(stats 3) gui_per_min=$(stats 4) x_per_min=$(stats 5) comp_per_min=$(stats 6)" \
  "written_stand_in=$(stats 7) written_overlay=$(stats 8) dropped_stand_in=$(stats 9) dropped_overlay=$(stats 10)" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
