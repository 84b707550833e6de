#!/usr/bin/env bash
# Display capture at 1920x1080 and 60 fps for N seconds (default 20), held on
# two cores, done twice in each of two scenes on the same private X server,
# while another process (on other cores) draws the scene:
#   1. Rendivo's screen capture service (bench/ScreenCaptureBench);
#   2. ffmpeg -f x11grab with the encoder and settings our writer used (the
#      codec the service chose by its rule, with the writer's own options).
# Scenes: "tutorial" (a still desktop, a terminal typed into at 10 characters
# a second, a window scrolled every 3 s) and "full-motion" (a bar sweeping
# the whole screen and a block rewritten in every frame).
#
# Fair by construction: both sides run through bench/on_cores.sh (a cpuset
# cgroup holds every thread, x265's included, on the two cores, and nothing
# polls there); frames are counted from each side's own figures: ours from
# the service (frames read and written, ticks idle because nothing changed,
# frames lost), ffmpeg's from its progress report (frames written minus the
# duplicates it padded in when the grab fell behind).
#
# Usage: bench/screen_capture_vs_x11grab.sh <build-dir> [seconds] [scene...]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target ScreenCaptureBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [seconds] [tutorial|light|heavy...]}
seconds=${2:-20}
shift $(( $# < 2 ? $# : 2 ))
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(tutorial light)
bench="$build/bench/ScreenCaptureBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the ScreenCaptureBench target first" >&2; exit 1; }
for tool in Xvfb ffmpeg taskset bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
cores=$(nproc)
[ "$cores" -ge 4 ] || echo "note: fewer than 4 cores; the scene shares cores with the capture" >&2
capture_cores="0,1"
other_cores="2-$((cores - 1))"
[ "$cores" -ge 3 ] || other_cores="0-$((cores - 1))"

work=$(mktemp -d /tmp/rendivo-capture-bench.XXXXXX)
xvfb_pid=""
animator_pid=""
cleanup() {
  [ -n "$animator_pid" ] && kill "$animator_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# CPU seconds (user + system) a process has used so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }

run_scene() {
  local scene=$1
  # A private X server per scene; -displayfd reports the number it chose.
  exec 3>"$work/display"
  taskset -c "$other_cores" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    +extension Composite +extension RANDR +extension DAMAGE >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 3>&-
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  taskset -c "$other_cores" "$bench" --animate="$scene" &
  animator_pid=$!
  sleep 1

  local x_before x_after
  x_before=$(cpu_of "$xvfb_pid")
  RENDIVO_BENCH_SECONDS=$seconds "$on_cores" "$capture_cores" "$bench" \
    --benchmark_filter='BM_DisplayCapture1080p60' >"$work/ours.out" 2>"$work/ours.err"
  x_after=$(cpu_of "$xvfb_pid")
  local ours_x line
  ours_x=$(echo "$x_after - $x_before" | bc)
  line=$(grep '^RESULT' "$work/ours.err") || { cat "$work/ours.err" >&2; exit 1; }
  field() { echo "$line" | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
  local expected written idle lost ours_cpu ours_wall codec
  expected=$(field frames_expected)
  written=$(field frames_written)
  idle=$(field idle_ticks)
  lost=$(( $(field writer_dropped) + $(field busy_drops) + $(field late_ticks) ))
  ours_cpu=$(field cpu_seconds)
  ours_wall=$(field wall_seconds)
  codec=$(grep -q 'Screen codec H.264' "$work/ours.err" && echo h264 || echo hevc)

  # The writer's own settings (FfmpegMovieWriter) for two cores.
  local codec_args
  if [ "$codec" = hevc ]; then
    codec_args=(-c:v libx265 -preset ultrafast -forced-idr 1 -x265-params
      "log-level=error:bframes=0:b-pyramid=0:open-gop=0:rc-lookahead=0:scenecut=0:pools=2:frame-threads=2:info=1:ctu=32:min-cu-size=16:rd=1:merange=16:no-deblock=1")
  else
    codec_args=(-c:v libx264 -preset veryfast -profile:v high -forced-idr 1 -threads 3
      -x264-params "bframes=0:b-pyramid=none:scenecut=0:rc-lookahead=10")
  fi
  x_before=$(cpu_of "$xvfb_pid")
  "$on_cores" "$capture_cores" /usr/bin/time -f '%e %U %S' -o "$work/ffmpeg.time" \
    ffmpeg -hide_banner -loglevel error -nostats -progress "$work/ffmpeg.progress" -y \
    -f x11grab -framerate 60 -video_size 1920x1080 -draw_mouse 1 -i "$DISPLAY" -t "$seconds" \
    "${codec_args[@]}" -b:v 9953280 -g 120 -keyint_min 1 -pix_fmt yuv420p \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
    -movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 2000000 -f mov "$work/ffmpeg.mov"
  x_after=$(cpu_of "$xvfb_pid")
  local ffmpeg_x ff_wall ff_user ff_sys ffmpeg_cpu ff_frames ff_dup ff_drop ff_grabbed
  ffmpeg_x=$(echo "$x_after - $x_before" | bc)
  read -r ff_wall ff_user ff_sys <"$work/ffmpeg.time"
  ffmpeg_cpu=$(echo "$ff_user + $ff_sys" | bc)
  ff_frames=$(grep '^frame=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_dup=$(grep '^dup_frames=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_drop=$(grep '^drop_frames=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_grabbed=$(( ff_frames - ff_dup ))

  kill "$animator_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$animator_pid" "$xvfb_pid" 2>/dev/null || true
  animator_pid=""
  xvfb_pid=""

  echo "== scene $scene, $seconds s, 1920x1080 at 60 fps, cores $capture_cores, codec $codec"
  # Ours: every frame time is read and written, idle, or lost. ffmpeg: every
  # frame time is grabbed, or filled by a duplicate of the previous frame.
  printf '  %-16s %9s %8s %8s %8s %9s %10s %9s\n' "" expected written idle lost wall cpu "X cpu"
  printf '  %-16s %9s %8s %8s %8s %9s %10s %9s\n' Rendivo "$expected" "$written" "$idle" "$lost" "$ours_wall" \
    "$ours_cpu" "$ours_x"
  printf '  %-16s %9s %8s %8s %8s %9s %10s %9s\n' "ffmpeg x11grab" "$expected" "$ff_grabbed" "-" \
    "$(( ${expected%.*} - ff_grabbed ))" "$ff_wall" "$ffmpeg_cpu" "$ffmpeg_x"
  echo "  Rendivo lost: $(field writer_dropped) in the writer, $(field busy_drops) without a buffer," \
    "$(field late_ticks) frame times missed"
  echo "  ffmpeg wrote $ff_frames frames, $ff_dup of them duplicates, and dropped $ff_drop"
  echo "  CPU Rendivo / ffmpeg: $(echo "scale=3; $ours_cpu / $ffmpeg_cpu" | bc)" \
    "(with the X server: $(echo "scale=3; ($ours_cpu + $ours_x) / ($ffmpeg_cpu + $ffmpeg_x)" | bc))"
}

for scene in "${scenes[@]}"; do
  run_scene "$scene"
done
