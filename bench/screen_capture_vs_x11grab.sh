#!/usr/bin/env bash
# Display capture at 1920x1080 and 60 fps for N seconds (default 20), held on
# two cores (default 2,3), as interleaved pairs (default 4: both orders,
# twice) in each scene on the same private X server, while another process
# (on other cores) draws the scene:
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
# frames lost), ffmpeg's from its progress report (frames grabbed: frames
# written, less the duplicates it padded in when the grab fell behind, plus
# the grabbed frames it dropped). Goals printed beside the figures: no frame
# time lost in the tutorial and light scenes, in full motion ("light",
# "heavy") no more lost than ffmpeg; CPU at most 0.5 x ffmpeg's in the
# tutorial and 1.0 x in full motion.
#
# Usage: [CORES=2,3] [OTHER_CORES=...] [PAIRS=4] bench/screen_capture_vs_x11grab.sh <build-dir> [seconds] [scene...]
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
capture_cores=${CORES:-2,3}
pairs=${PAIRS:-4}
# The scene and the X server run on every other core (or OTHER_CORES).
other_cores=${OTHER_CORES:-$(seq 0 $(( $(nproc) - 1 )) | grep -vxF -f <(echo "$capture_cores" | tr ',' '\n') | paste -sd, -)}
[ -n "$other_cores" ] || other_cores=$capture_cores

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

# One side's run, appended to "$work/results" as
# "side lost cpu xcpu wall grabbed expected codec late" (late: frame times
# the stream's tick came too late for; ffmpeg's lost ones).
run_ours() {
  local x_before x_after line
  x_before=$(cpu_of "$xvfb_pid")
  RENDIVO_BENCH_SECONDS=$seconds "$on_cores" "$capture_cores" "$bench" \
    --benchmark_filter='BM_DisplayCapture1080p60' >"$work/ours.out" 2>"$work/ours.err"
  x_after=$(cpu_of "$xvfb_pid")
  line=$(grep '^RESULT' "$work/ours.err") || { cat "$work/ours.err" >&2; exit 1; }
  field() { echo "$line" | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
  codec=$(grep -q 'Screen codec H.264' "$work/ours.err" && echo h264 || echo hevc)
  expected=$(field frames_expected)
  local lost=$(( $(field writer_dropped) + $(field busy_drops) + $(field late_ticks) ))
  echo "ours $lost $(field cpu_seconds) $(echo "$x_after - $x_before" | bc) $(field wall_seconds)" \
    "$(field frames_written)+$(field idle_ticks)idle $expected $codec $(field late_ticks)" >>"$work/results"
  echo "    ours: lost $lost (writer $(field writer_dropped), no buffer $(field busy_drops)," \
    "missed times $(field late_ticks): $(field late_after_slow_work) behind a slow grab, longest grab" \
    "$(field longest_work_ms) ms, latest wake-up $(field longest_wake_delay_ms) ms), written $(field frames_written), idle $(field idle_ticks)," \
    "cpu $(field cpu_seconds) s"
}

run_ffmpeg() {
  # The writer's own settings (FfmpegMovieWriter) for two cores, with the
  # codec our service chose by its rule.
  local codec_args
  if [ "$codec" = hevc ]; then
    codec_args=(-c:v libx265 -preset ultrafast -forced-idr 1 -x265-params
      "log-level=error:bframes=0:b-pyramid=0:open-gop=0:rc-lookahead=0:scenecut=0:pools=2:frame-threads=2:info=1:ctu=32:min-cu-size=16:rd=1:merange=16:no-deblock=1")
  else
    codec_args=(-c:v libx264 -preset veryfast -profile:v high -forced-idr 1 -threads 3
      -x264-params "bframes=0:b-pyramid=none:scenecut=0:rc-lookahead=10")
  fi
  local x_before x_after ff_wall ff_user ff_sys ff_frames ff_dup ff_drop grabbed
  x_before=$(cpu_of "$xvfb_pid")
  rm -f "$work/ffmpeg.progress"
  "$on_cores" "$capture_cores" /usr/bin/time -f '%e %U %S' -o "$work/ffmpeg.time" \
    ffmpeg -hide_banner -loglevel error -nostats -progress "$work/ffmpeg.progress" -y \
    -f x11grab -framerate 60 -video_size 1920x1080 -draw_mouse 1 -i "$DISPLAY" -t "$seconds" \
    "${codec_args[@]}" -b:v 9953280 -g 120 -keyint_min 1 -pix_fmt yuv420p \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
    -movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 2000000 -f mov "$work/ffmpeg.mov"
  x_after=$(cpu_of "$xvfb_pid")
  read -r ff_wall ff_user ff_sys <"$work/ffmpeg.time"
  ff_frames=$(grep '^frame=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_dup=$(grep '^dup_frames=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_drop=$(grep '^drop_frames=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  # Frames x11grab read: those written that were not padding, and those it
  # read but dropped on the way out.
  grabbed=$(( ff_frames - ff_dup + ff_drop ))
  local lost=$(( ${expected%.*} - grabbed ))
  (( lost < 0 )) && lost=0
  echo "ffmpeg $lost $(echo "$ff_user + $ff_sys" | bc) $(echo "$x_after - $x_before" | bc) $ff_wall" \
    "$grabbed $expected $codec $lost" >>"$work/results"
  echo "    ffmpeg: lost $lost, wrote $ff_frames ($ff_dup duplicates), dropped $ff_drop, cpu $(echo "$ff_user + $ff_sys" | bc) s"
}

# min/median/max of column $2 for side $1.
spread() {
  awk -v side="$1" -v col="$2" '$1 == side { print $col }' "$work/results" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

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

  : >"$work/results"
  codec=""
  expected=0
  echo "== scene $scene, $seconds s, 1920x1080 at 60 fps, cores $capture_cores, $pairs pairs"
  for pair in $(seq "$pairs"); do
    echo "  pair $pair:"
    # ffmpeg needs the codec ours chose: the first pair runs ours first.
    if [ "$pair" = 1 ] || [ $(( pair % 2 )) = 1 ]; then
      run_ours
      run_ffmpeg
    else
      run_ffmpeg
      run_ours
    fi
  done

  kill "$animator_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$animator_pid" "$xvfb_pid" 2>/dev/null || true
  animator_pid=""
  xvfb_pid=""

  # Per pair, ours' CPU over ffmpeg's (with and without the X server).
  local ratios ratios_x
  ratios=$(paste -d' ' <(awk '$1 == "ours"' "$work/results") <(awk '$1 == "ffmpeg"' "$work/results") \
    | awk '{ printf "%.3f\n", $3 / $12 }' | sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }')
  ratios_x=$(paste -d' ' <(awk '$1 == "ours"' "$work/results") <(awk '$1 == "ffmpeg"' "$work/results") \
    | awk '{ printf "%.3f\n", ($3 + $4) / ($12 + $13) }' | sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }')
  local lost_goal cpu_goal
  if [ "$scene" = tutorial ]; then
    lost_goal="0"; cpu_goal="<= 0.5"
  else
    lost_goal="<= ffmpeg's"; cpu_goal="<= 1.0"
  fi
  [ "$scene" = light ] && lost_goal="0 (and <= ffmpeg's)"
  echo "  codec $codec, $expected frame times per run; min/median/max over $pairs pairs:"
  echo "    frame times lost  Rendivo $(spread ours 2)  ffmpeg $(spread ffmpeg 2)  (goal: Rendivo $lost_goal)"
  echo "    of them late ticks Rendivo $(spread ours 9)  (goal: $lost_goal)"
  echo "    CPU s             Rendivo $(spread ours 3)  ffmpeg $(spread ffmpeg 3)"
  echo "    CPU Rendivo / ffmpeg $ratios (goal $cpu_goal); with the X server $ratios_x"
}

for scene in "${scenes[@]}"; do
  run_scene "$scene"
done
