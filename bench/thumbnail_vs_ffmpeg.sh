#!/usr/bin/env bash
# Thumbnail time on two cores: TakeThumbnail (bench/ThumbnailBench) against
# `ffmpeg -noaccurate_seek -ss 1 -i screen.mov -frames:v 1 -vf scale=640:-2 -q:v 3 thumb.jpg`
# on the same 1920x1080 HEVC "screen.mov" written by our movie writer (600 s
# by default), wall time against wall time, with ffmpeg taking the key frame
# near 1 s as ours may (-noaccurate_seek). Prints the milliseconds per
# thumbnail of each for interleaved pairs and the min/median/max of the ratio
# ours / ffmpeg (goal: at most 1.0).
#
# Usage: bench/thumbnail_vs_ffmpeg.sh <release-build-dir> [seconds, default 600] [cores, default 2,3] [pairs, default 3]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [seconds] [cores] [pairs]}
seconds=${2:-600}
cores=${3:-2,3}
pairs=${4:-3}
bench="$build/bench/ThumbnailBench"
[ -x "$bench" ] || { echo "no $bench: build the ThumbnailBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/rendivo-thumbnail-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "writing a ${seconds} s 1920x1080 HEVC screen.mov ..."
taskset -c "$cores" "$bench" --write-movie="$work" --seconds="$seconds"
ls -l "$work/screen.mov"

# Wall milliseconds of one thumbnail, ours (median of 5 in one process).
ours() {
  RENDIVO_THUMBNAIL_FOLDER="$work" taskset -c "$cores" "$bench" --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null \
    | awk -F, '/_median/ { print $3 }'
}

# Wall milliseconds of one thumbnail, ffmpeg's (mean of 5 commands). Any
# frame near 1 s will do for a thumbnail, as for ours: no accurate seek.
theirs() {
  local runs=5 start end
  start=$(date +%s.%N)
  for _ in $(seq $runs); do
    taskset -c "$cores" ffmpeg -v error -y -noaccurate_seek -ss 1 -i "$work/screen.mov" -frames:v 1 \
      -vf scale=640:-2 -q:v 3 "$work/thumb.jpg"
  done
  end=$(date +%s.%N)
  echo "($end - $start) * 1000 / $runs" | bc -l
}

ratios=""
for pair in $(seq "$pairs"); do
  # The order turns at every pair.
  if [ $(( pair % 2 )) = 1 ]; then a=$(ours); b=$(theirs); else b=$(theirs); a=$(ours); fi
  printf 'pair %d: ours %.1f ms, ffmpeg %.1f ms\n' "$pair" "$a" "$b"
  ratios+="$(echo "$a / $b" | bc -l) "
done
printf 'ratio ours/ffmpeg min/median/max: %s (goal <= 1.0)\n' \
  "$(echo "$ratios" | tr ' ' '\n' | grep . | sort -g \
     | awk '{ v[NR] = $1 } END { printf "%.2f/%.2f/%.2f", v[1], v[int((NR + 1) / 2)], v[NR] }')"
