#!/usr/bin/env bash
# Thumbnail time on two cores: TakeThumbnail (bench/ThumbnailBench) against
# `ffmpeg -ss 1 -i screen.mov -frames:v 1 -vf scale=640:-2 -q:v 3 thumb.jpg`
# on the same 1920x1080 HEVC "screen.mov" written by our movie writer (600 s
# by default). Prints the milliseconds per thumbnail of each and the ratio
# ours / ffmpeg (goal: at most 1.0).
#
# Usage: bench/thumbnail_vs_ffmpeg.sh <release-build-dir> [seconds, default 600] [cores, default 0,1]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [seconds] [cores]}
seconds=${2:-600}
cores=${3:-0,1}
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

ours=$(RENDIVO_THUMBNAIL_FOLDER="$work" taskset -c "$cores" "$bench" --benchmark_repetitions=5 \
         --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null \
       | awk -F, '/_median/ { print $4 }')

runs=5
start=$(date +%s.%N)
for _ in $(seq $runs); do
  taskset -c "$cores" ffmpeg -v error -y -ss 1 -i "$work/screen.mov" -frames:v 1 -vf scale=640:-2 -q:v 3 \
    "$work/thumb.jpg"
done
end=$(date +%s.%N)
theirs=$(echo "($end - $start) * 1000 / $runs" | bc -l)

printf 'ours (median of 5): %.1f ms\nffmpeg (mean of %d): %.1f ms\nratio ours/ffmpeg: %.2f\n' \
  "$ours" "$runs" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
