#!/usr/bin/env bash
# The prompter's scrolling cost: the process's CPU time while a 620 × 440
# prompter card scrolls a 5,000-word script with 40 cues for N seconds
# (default 30), against a plain text view of the same size, text and font
# moved by the same distance on the same 60 Hz timer and drawn when its text
# has moved by a whole pixel, as the prompter's is; both on one private X
# server, in pairs whose order turns at every pair. Both sides and the X
# server are held on the given cores. Prints each pair and the
# min/median/max of the ratio prompter / peer (goal: at most 1.2).
#
# Usage: bench/prompter_scroll.sh <release-build-dir> [seconds, default 30] [cores, default $RENDIVO_BENCH_CORES or 0,1] [pairs, default 3]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target PrompterScrollBench)
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [seconds] [cores] [pairs]}
seconds=${2:-30}
bench_cores=${3:-${RENDIVO_BENCH_CORES:-0,1}}
pairs=${4:-3}
bench="$build/bench/PrompterScrollBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the PrompterScrollBench target first" >&2; exit 1; }
[ "$pairs" -ge 3 ] || { echo "at least 3 pairs" >&2; exit 1; }
# Every process started from here on inherits the given cores.
taskset -cp "$bench_cores" $$ >/dev/null
. "$(dirname "$0")/private_display.sh"
display_cores=$bench_cores
start_private_display prompter
echo "cores $bench_cores, $pairs pairs of $seconds s (load average $(cut -d' ' -f1-3 /proc/loadavg))"

cpu_of() { sed -n 's/^RESULT .* cpu_seconds=\([0-9.]*\).*/\1/p' "$work/$1.log"; }
measure() {
  RENDIVO_BENCH_SECONDS="$seconds" "$on_cores" "$bench_cores" "$bench" "--$1" >"$work/$1.log" 2>&1 || {
    echo "the $1 run failed:" >&2; cat "$work/$1.log" >&2; exit 1; }
}

ratios=""
for pair in $(seq "$pairs"); do
  if [ $(( pair % 2 )) = 1 ]; then measure peer; measure prompter; else measure prompter; measure peer; fi
  grep -h '^RESULT' "$work/peer.log" "$work/prompter.log" | sed "s/^RESULT/pair $pair:/"
  ratios+="$(echo "$(cpu_of prompter) / $(cpu_of peer)" | bc -l) "
done
printf 'RESULT ratio prompter/peer min/median/max: %s (goal <= 1.2; load average %s)\n' \
  "$(echo "$ratios" | tr ' ' '\n' | grep . | sort -g \
     | awk '{ v[NR] = $1 } END { printf "%.3f/%.3f/%.3f", v[1], v[int((NR + 1) / 2)], v[NR] }')" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
