#!/usr/bin/env bash
# The prompter's scrolling cost: the process's CPU time while a 620 × 440
# prompter card scrolls a 5,000-word script with 40 cues for N seconds
# (default 30), against a plain text editor of the same size, text and font
# scrolled by the same distance 60 times a second, both on one private X
# server and held on two cores. Prints both and the ratio (goal: at most 1.2).
#
# Usage: [RENDIVO_BENCH_CORES=0,1] bench/prompter_scroll.sh <build-dir> [seconds]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target PrompterScrollBench;
# RENDIVO_BENCH_CORES: the two cores both runs are held on, default 0,1)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [seconds]}
seconds=${2:-30}
bench_cores=${RENDIVO_BENCH_CORES:-0,1}
bench="$build/bench/PrompterScrollBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the PrompterScrollBench target first" >&2; exit 1; }
. "$(dirname "$0")/private_display.sh"
start_private_display prompter

cpu_of() { sed -n 's/^RESULT .* cpu_seconds=\([0-9.]*\).*/\1/p' "$1"; }
for mode in peer prompter; do
  RENDIVO_BENCH_SECONDS="$seconds" "$on_cores" "$bench_cores" "$bench" "--$mode" >"$work/$mode.log" 2>&1 || {
    echo "the $mode run failed:" >&2; cat "$work/$mode.log" >&2; exit 1; }
  grep '^RESULT' "$work/$mode.log"
done
ratio=$(echo "$(cpu_of "$work/prompter.log") / $(cpu_of "$work/peer.log")" | bc -l)
printf 'RESULT cpu_peer=%s cpu_prompter=%s ratio=%.3f goal_ratio=1.2\n' \
  "$(cpu_of "$work/peer.log")" "$(cpu_of "$work/prompter.log")" "$ratio"
