#!/usr/bin/env bash
# Display capture at 1920x1080 and 60 fps for N seconds (default 20), pinned
# to two cores, done twice on the same private X server while another
# process (on other cores) keeps the whole screen moving:
#   1. Rendivo's screen capture service (bench/ScreenCaptureBench);
#   2. ffmpeg -f x11grab with the same HEVC encoder settings.
# Prints frames written against frames expected and CPU time of each, the
# X server's CPU time during each run, and the ratios.
#
# Usage: bench/screen_capture_vs_x11grab.sh <build-dir> [seconds] [light|heavy]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target ScreenCaptureBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [seconds]}
seconds=${2:-20}
animation=${3:-light}
bench="$build/bench/ScreenCaptureBench"
[ -x "$bench" ] || { echo "no $bench: build the ScreenCaptureBench target first" >&2; exit 1; }
for tool in Xvfb ffmpeg ffprobe taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
cores=$(nproc)
[ "$cores" -ge 4 ] || echo "note: fewer than 4 cores; the animation shares cores with the capture" >&2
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

# A private X server; -displayfd reports the number it chose.
exec 3>"$work/display"
taskset -c "$other_cores" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
  +extension Composite +extension RANDR >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=":$(tr -d '\n' <"$work/display")"

DISPLAY=$DISPLAY taskset -c "$other_cores" "$bench" --animate="$animation" &
animator_pid=$!
sleep 1

# CPU seconds (user + system) a process has used so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }

echo "== Rendivo screen capture service ($seconds s, $animation animation, cores $capture_cores, display $DISPLAY)"
x_before=$(cpu_of "$xvfb_pid")
RENDIVO_BENCH_SECONDS=$seconds taskset -c "$capture_cores" "$bench" \
  --benchmark_filter='BM_DisplayCapture1080p60' 2>"$work/ours.err" | tee "$work/ours.out"
x_after=$(cpu_of "$xvfb_pid")
ours_x=$(echo "$x_after - $x_before" | bc)
grep '^RESULT' "$work/ours.err" || { cat "$work/ours.err" >&2; exit 1; }
line=$(grep '^RESULT' "$work/ours.err")
field() { echo "$line" | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
ours_frames=$(field frames_written)
ours_cpu=$(field cpu_seconds)
ours_wall=$(field wall_seconds)
expected=$(field frames_expected)

echo "== ffmpeg -f x11grab ($seconds s, cores $capture_cores)"
x_before=$(cpu_of "$xvfb_pid")
/usr/bin/time -f '%e %U %S' -o "$work/ffmpeg.time" taskset -c "$capture_cores" \
  ffmpeg -hide_banner -loglevel error -y -f x11grab -framerate 60 -video_size 1920x1080 -draw_mouse 1 \
  -i "$DISPLAY" -t "$seconds" -c:v libx265 -preset ultrafast -forced-idr 1 \
  -x265-params "log-level=error:bframes=0:b-pyramid=0:open-gop=0:rc-lookahead=0:scenecut=0:pools=2:frame-threads=2" \
  -b:v 9953280 -g 120 -keyint_min 1 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
  -movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 2000000 -f mov "$work/ffmpeg.mov"
x_after=$(cpu_of "$xvfb_pid")
ffmpeg_x=$(echo "$x_after - $x_before" | bc)
read -r ff_wall ff_user ff_sys <"$work/ffmpeg.time"
ffmpeg_cpu=$(echo "$ff_user + $ff_sys" | bc)
ffmpeg_frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
  -of csv=p=0 "$work/ffmpeg.mov")

echo
# x11grab stamps frames on an ideal 60 fps grid even when it falls behind,
# so its wall time tells whether it kept up.
printf '%-16s %8s %9s %13s %12s %14s\n' "" "frames" "expected" "wall seconds" "cpu seconds" "X server cpu"
printf '%-16s %8s %9s %13s %12s %14s\n' "Rendivo" "$ours_frames" "$expected" "$ours_wall" "$ours_cpu" "$ours_x"
printf '%-16s %8s %9s %13s %12s %14s\n' "ffmpeg x11grab" "$ffmpeg_frames" "$expected" "$ff_wall" "$ffmpeg_cpu" "$ffmpeg_x"
echo "frames written / expected:  Rendivo $(echo "scale=3; $ours_frames / $expected" | bc)," \
  "ffmpeg $(echo "scale=3; $ffmpeg_frames / $expected" | bc)"
echo "CPU Rendivo / ffmpeg:       $(echo "scale=3; $ours_cpu / $ffmpeg_cpu" | bc)" \
  "(with the X server: $(echo "scale=3; ($ours_cpu + $ours_x) / ($ffmpeg_cpu + $ffmpeg_x)" | bc))"
