#!/usr/bin/env bash
# Screen-track writing speed on two cores: Rendivo's movie writer
# (bench/MovieWriterBench) against the ffmpeg command line encoding the same
# 1920x1080 BGRA frames (60 distinct screen-like frames, looped) with the same
# encoder settings, in HEVC and in H.264. Prints frames per second of each,
# the CPU seconds they used, and the ratio ours / ffmpeg; then the real-time
# run (60 fps offered for 10 s) with the frames our writer dropped.
#
# Both sides run through bench/on_cores.sh: held on the same cores the same
# way for every thread (libx265 moves its workers onto the whole NUMA node,
# which taskset alone does not stop), with nothing polling on those cores.
#
# Usage: bench/movie_writer_vs_ffmpeg.sh <release-build-dir> [cores, default 0,1]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [cores]}
cores=${2:-0,1}
bench="$build/bench/MovieWriterBench"
[ -x "$bench" ] || { echo "no $bench: build the MovieWriterBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
ncores=$(( $(echo "$cores" | tr ',' '\n' | wc -l) ))
on_cores="$(dirname "$0")/on_cores.sh"
. "$(dirname "$0")/writer_settings.sh"
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-writer-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bench" --write-raw="$work/frames.bgra"

frames=600
bitrate=$(( 60 * 1920 * 1080 * 8 / 100 ))

# ours: frames per second from the benchmark's counter, CPU from time(1)
ours() {  # $1: 0 for HEVC, 1 for H.264
  "$on_cores" "$cores" /usr/bin/time -f "%U %S" -o "$work/ours.time" \
    "$bench" --benchmark_filter="BM_ScreenWriterThroughput/h264:$1/" --benchmark_format=csv 2>/dev/null \
    | awk -F, '/BM_ScreenWriterThroughput/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+$/) v = $i } END { print v }' \
    >"$work/ours.fps"
  # the csv's last numeric column is the fps counter
  echo "$(cat "$work/ours.fps") $(awk '{ print $1 + $2 }' "$work/ours.time")"
}

theirs() {  # $1: 0 for HEVC, 1 for H.264
  # The writer's own settings (bench/writer_settings.sh) for the same cores.
  writer_codec_args "$([ "$1" = 0 ] && echo hevc || echo h264)" "$ncores"
  # time(1) gives ffmpeg's own wall time: no loop watches it end.
  "$on_cores" "$cores" /usr/bin/time -f "%e %U %S" -o "$work/theirs.time" \
    ffmpeg -v error -y -stream_loop $(( frames / 60 - 1 )) -f rawvideo -pix_fmt bgra -s 1920x1080 -r 60 \
      -i "$work/frames.bgra" -sws_flags neighbor "${codec_args[@]}" -b:v "$bitrate" -g 120 -pix_fmt yuv420p \
      -movflags frag_keyframe+empty_moov+default_base_moof+delay_moov -frag_duration 2000000 \
      -f mov "$work/theirs.mov"
  awk -v n="$frames" '{ print n / $1, $2 + $3 }' "$work/theirs.time"
}

printf '%-6s %12s %10s %14s %10s %8s\n' codec "ours fps" "ours cpu" "ffmpeg fps" "ffmpeg cpu" ratio
for codec in 0 1; do
  name=$([ "$codec" = 0 ] && echo HEVC || echo H.264)
  read -r ofps ocpu < <(ours "$codec")
  read -r tfps tcpu < <(theirs "$codec")
  printf '%-6s %12.1f %9.1fs %14.1f %9.1fs %8.2f\n' "$name" "$ofps" "$ocpu" "$tfps" "$tcpu" \
    "$(echo "$ofps / $tfps" | bc -l)"
done

echo
echo "real time, 60 fps offered for 10 s on cores $cores:"
"$on_cores" "$cores" "$bench" --benchmark_filter=BM_ScreenWriterRealTime 2>/dev/null | grep BM_
