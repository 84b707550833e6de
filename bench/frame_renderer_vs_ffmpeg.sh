#!/usr/bin/env bash
# The frame renderer's screen layer against ffmpeg's own filters for the same
# 1920x1080 picture, on the same frames, both pinned to one core:
#   dark      1440x1080 screen: scale,pad
#   blurred   1440x1080 screen: split, gblur at the same sigma, eq, overlay
#   zoom 1    2880x1800 screen shrunk into 1920x1080: crop,scale(area),pad
#   zoom 2    the same screen cropped to half and enlarged: crop,scale(bilinear)
# The scalers are the ones Qt's smooth transformation uses (area averaging to
# shrink, bilinear to enlarge). ffmpeg's start-up and file reading are left
# out: its time is that of the graph over 300 frames less that of a graph
# that passes the same 300 frames on untouched. Prints milliseconds per frame of each and the ratio ours / ffmpeg
# (goal: at most 1.0).
#
# Usage: bench/frame_renderer_vs_ffmpeg.sh <release-build-dir> [core, default 2]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [core]}
core=${2:-2}
bench="$build/bench/FrameRendererBench"
[ -x "$bench" ] || { echo "no $bench: build the FrameRendererBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
# Every process started from here on inherits the given core.
taskset -cp "$core" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-renderer-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bench" --write-raw="$work"

frames=300

# User CPU seconds of ffmpeg's filter graph over the looped frame, as
# -benchmark reports it, for $4 frames.
utime() {  # $1: frame name, $2: size, $3: filter graph, $4: frames
  taskset -c "$core" ffmpeg -hide_banner -nostats -benchmark -threads 1 -filter_threads 1 \
      -stream_loop $(( $4 - 1 )) -f rawvideo -pix_fmt bgra -s "$2" -i "$work/$1.bgra" \
      -filter_complex "$3" -f null - 2>&1 \
    | awk '/bench: utime/ { sub("utime=", "", $2); sub("s", "", $2); print $2 }'
}

# ms per frame, start-up and reading left out.
theirs() {  # $1: frame name, $2: size, $3: filter graph
  local graph bare
  graph=$(utime "$1" "$2" "$3" "$frames")
  bare=$(utime "$1" "$2" "[0]null" "$frames")
  echo "1000 * ($graph - $bare) / $frames" | bc -l | xargs printf "%.2f"
}

ours() {  # $1: benchmark case index; CPU ms of every thread (Qt scales on its pool)
  taskset -c "$core" "$bench" --benchmark_filter="BM_RenderScreenLayer/$1/" --benchmark_format=csv 2>/dev/null \
    | awk -F, '/BM_RenderScreenLayer/ { print $4 }'
}

sigma=28.8  # max(8, 0.02 x 1440)
row() {  # $1: label, $2: case index, $3: frame name, $4: size, $5: graph
  local a b
  a=$(ours "$2")
  b=$(theirs "$3" "$4" "$5")
  printf "%-10s ours %7.2f ms  ffmpeg %7.2f ms  ratio %.2f (goal <= 1.0)\n" "$1" "$a" "$b" "$(echo "$a / $b" | bc -l)"
}

row dark 0 dark1440 1440x1080 "[0]scale=1440:1080:flags=bilinear,pad=1920:1080:240:0:color=0x121214"
row blurred 1 blurred1440 1440x1080 \
  "[0]split[a][b];[a]scale=1920:1080:flags=bilinear,gblur=sigma=$sigma,eq=brightness=-0.25:saturation=0.8[bg];[bg][b]overlay=240:0"
row "zoom 1" 2 shrunk2880zoom1 2880x1800 "[0]crop=2880:1800:0:0,scale=1728:1080:flags=area,pad=1920:1080:96:0"
row "zoom 2" 3 shrunk2880zoom2 2880x1800 "[0]crop=1600:900:640:450,scale=1920:1080:flags=bilinear"
