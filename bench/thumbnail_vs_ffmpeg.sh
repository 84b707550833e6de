#!/usr/bin/env bash
# Thumbnail time on two cores, a whole process on each side: ThumbnailBench
# --thumbnail-of (start, open the movie, seek to the key frame at or before
# 1 s, decode one frame, fit it within 640 x 640, write "thumbnail.jpg",
# end) against
# `ffmpeg -noaccurate_seek -ss 1 -i screen.mov -frames:v 1 -vf scale=640:-2 -q:v 3 thumb.jpg`
# on the same 1920x1080 HEVC "screen.mov" written by our movie writer (600 s
# by default), with ffmpeg taking the key frame near 1 s as ours may
# (-noaccurate_seek). Both sides start the same way (bench/on_cores.sh) and
# pay their own start-up and library loading. Prints the milliseconds per
# thumbnail of each (mean of 5 processes) for interleaved pairs, the order
# turning at each pair, and the min/median/max of the ratio ours / ffmpeg
# (goal: at most 1.0).
#
# Usage: bench/thumbnail_vs_ffmpeg.sh <release-build-dir> [seconds, default 600] [cores, default 2,3] [pairs, default 3]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [seconds] [cores] [pairs]}
seconds=${2:-600}
cores=${3:-2,3}
pairs=${4:-3}
bench="$build/bench/ThumbnailBench"
[ -x "$bench" ] || { echo "no $bench: build the ThumbnailBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ "$pairs" -ge 3 ] || { echo "at least 3 pairs" >&2; exit 1; }
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-thumbnail-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "writing a ${seconds} s 1920x1080 HEVC screen.mov ..."
"$on_cores" "$cores" "$bench" --write-movie="$work" --seconds="$seconds"
ls -l "$work/screen.mov"

# Wall milliseconds of one thumbnail: the mean of 5 runs of the command.
mean_of_5() {
  local runs=5 start end
  start=$(date +%s.%N)
  for _ in $(seq $runs); do
    "$on_cores" "$cores" "$@" || { echo "failed: $*" >&2; exit 1; }
  done
  end=$(date +%s.%N)
  echo "($end - $start) * 1000 / $runs" | bc -l
}
ours() { mean_of_5 "$bench" --thumbnail-of="$work"; }
# Any frame near 1 s will do for a thumbnail, as for ours: no accurate seek.
theirs() {
  mean_of_5 ffmpeg -v error -y -noaccurate_seek -ss 1 -i "$work/screen.mov" -frames:v 1 \
    -vf scale=640:-2 -q:v 3 "$work/thumb.jpg"
}

# One run of each first, untimed: the files and libraries are in the page cache for both.
ours >/dev/null
theirs >/dev/null
ratios="" oursAll="" theirsAll=""
for pair in $(seq "$pairs"); do
  # The order turns at every pair.
  if [ $(( pair % 2 )) = 1 ]; then a=$(ours); b=$(theirs); else b=$(theirs); a=$(ours); fi
  printf 'pair %d: ours %.1f ms, ffmpeg %.1f ms\n' "$pair" "$a" "$b"
  ratios+="$(echo "$a / $b" | bc -l) "
  oursAll+="$a " theirsAll+="$b "
done
spread() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f/%.2f/%.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
printf 'ours ms min/median/max: %s\n' "$(echo "$oursAll" | spread)"
printf 'ffmpeg ms min/median/max: %s\n' "$(echo "$theirsAll" | spread)"
printf 'ratio ours/ffmpeg min/median/max: %s (goal <= 1.0)\n' "$(echo "$ratios" | spread)"
