#!/usr/bin/env bash
# Waveform analysis speed on one core: Rendivo's analysis of a one-hour
# microphone track (bench/AudioWaveformBench, BM_WaveformAnalysis) against
# plain decoding of the same file by the ffmpeg command line
# (`ffmpeg -threads 1 -i … -f null -`), both pinned to the same core in the
# same run. Prints both times, their ratio (goal: at most 1.2), and the time
# of a load that hits the cache.
#
# Usage: bench/waveform_vs_ffmpeg.sh <release-build-dir> [core, default 0] [media file]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [core] [media file]}
core=${2:-0}
media=${3:-/tmp/rendivo-bench/microphone.mov}
bench="$build/bench/AudioWaveformBench"
[ -x "$bench" ] || { echo "no $bench: build the AudioWaveformBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
# Every process started from here on inherits the given core.
taskset -cp "$core" $$ >/dev/null

"$bench" --media="$media" --make-media

# The best of three runs each, alternating, so that both see the same load.
best_ours=
best_theirs=
for run in 1 2 3; do
  start=$(date +%s.%N)
  taskset -c "$core" ffmpeg -v error -threads 1 -i "$media" -f null -
  end=$(date +%s.%N)
  theirs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
  ours=$(taskset -c "$core" "$bench" --media="$media" --benchmark_filter='BM_WaveformAnalysis' \
           --benchmark_format=csv 2>/dev/null | awk -F, '/BM_WaveformAnalysis/ { print $3 / 1000 }')
  echo "run $run: ours ${ours}s, ffmpeg ${theirs}s"
  best_ours=$(echo "$ours" "$best_ours" | awk '{ print ($2 == "" || $1 < $2) ? $1 : $2 }')
  best_theirs=$(echo "$theirs" "$best_theirs" | awk '{ print ($2 == "" || $1 < $2) ? $1 : $2 }')
done
echo "analysis ${best_ours}s, plain decode ${best_theirs}s, ratio $(awk -v a="$best_ours" -v b="$best_theirs" 'BEGIN { printf "%.3f", a / b }')"
taskset -c "$core" "$bench" --media="$media" --benchmark_filter='BM_WaveformCacheHit'
