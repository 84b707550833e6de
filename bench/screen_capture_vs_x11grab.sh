#!/usr/bin/env bash
# Display capture at 1920x1080 and 60 fps for N seconds (default 20), held on
# the capture cores CORES (default 2,3), as interleaved pairs (default 4:
# both orders, twice) in each scene on the same private X server, while
# another process draws the scene. The X server and the scene run on the
# capture cores too, unless OTHER_CORES gives them cores of their own (so
# that drawing the scene does not take the capture's CPU); the script's own
# helpers run on both sets. Sides:
#   1. Rendivo's screen capture service (bench/ScreenCaptureBench);
#   2. ffmpeg -f x11grab with the encoder and settings our writer used (the
#      codec the service chose by its rule, with the writer's own options).
# Scenes: "tutorial" (a still desktop, a terminal typed into at 10 characters
# a second, a window scrolled every 3 s), "light" (a page of text filling the
# screen, scrolled in every frame) and "heavy" (a bar sweeping the screen and
# random blocks painted all over it in every frame). Each scene also as a
# busy machine, "<scene>-busy": LOAD processes (default 2) that only spin
# run on the two capture cores during every run of either side.
#
# Fair by construction: both sides run through bench/on_cores.sh (a cpuset
# cgroup holds every thread, x265's included, on the capture cores, which
# both share alike with the X server and the scene, or with nothing else
# given OTHER_CORES), both are timed as whole processes (/usr/bin/time:
# start-up, encoder and all), and both write a variable frame rate: ours
# writes a frame when the screen changed, and ffmpeg runs with
# "-fps_mode passthrough", so that each picture it grabbed is written once
# at the time it was grabbed. (At its default constant rate ffmpeg pads the
# file with duplicates of the last picture when a grab is late and drops
# grabbed pictures when two fall in one frame time: "frames written" would
# count neither side's pictures alike.) Frames are counted from each side's
# own figures: ours from the service (frames read and written, ticks idle
# because nothing changed, frames lost), ffmpeg's from its progress report
# (frames grabbed: frames written plus the grabbed frames it dropped). In
# "light" and "heavy" the scene changes in every frame, so a tick that found
# nothing changed lost that frame's picture: ours count it as lost there.
#
# What reaches the file is what counts, so the written files are looked at
# too, the same way for both sides, once a scene's runs are over (nothing is
# measured then): frames and their timestamps (ffprobe's packets: gaps longer
# than 1.5 frame times, the frame times they miss, the longest), the
# distinct pictures (decoded through mpdecimate: a frame that does not
# differ from the last distinct one is a repeated picture) and the longest
# hold (the longest time between two consecutive distinct pictures: how long
# a viewer sees one picture while the scene moves on; the first picture's
# hold, a side's start-up, is printed apart). In full motion the
# scene changes in every frame, so a repeated picture or a gap between
# distinct pictures is a frame time lost whichever side wrote it. In the
# tutorial the scene changes on a 100 ms beat (a typed character; a space
# changes nothing), so what a late capture shows there is a picture off that
# beat: more than a frame time behind the beat the file's other pictures
# keep. Our files hold no frame for an unchanged screen (only one a second),
# so their timestamp gaps in the tutorial are by design.
#
# Goals printed beside the figures: no frame time lost in the tutorial and
# light scenes, in "heavy" no more lost than ffmpeg; CPU at most 0.5 x
# ffmpeg's in the tutorial and 1.0 x in full motion; on the busy machine no
# frame time lost in the tutorial, and in the changing scenes at least as
# many distinct pictures as ffmpeg and a shorter longest hold.
#
# Usage: [CORES=2,3] [OTHER_CORES=cores, default CORES] [PAIRS=4] [LOAD=2] bench/screen_capture_vs_x11grab.sh <build-dir> [seconds] [scene...]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target ScreenCaptureBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [seconds] [tutorial|light|heavy[-busy]...]}
seconds=${2:-20}
shift $(( $# < 2 ? $# : 2 ))
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(tutorial light)
bench="$build/bench/ScreenCaptureBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
. "$(dirname "$0")/writer_settings.sh"
[ -x "$bench" ] || { echo "no $bench: build the ScreenCaptureBench target first" >&2; exit 1; }
for tool in Xvfb ffmpeg ffprobe taskset bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
capture_cores=${CORES:-2,3}
pairs=${PAIRS:-4}
load_processes=${LOAD:-2}
# The scene and the X server share the capture cores unless OTHER_CORES
# names cores for them.
other_cores=${OTHER_CORES:-$capture_cores}
# Every process started from here on inherits both sets.
taskset -cp "$capture_cores,$other_cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-capture-bench.XXXXXX)
xvfb_pid=""
animator_pid=""
load_pids=()
cleanup() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$animator_pid" ] && kill "$animator_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The busy machine: processes that spin on the capture cores, at the same
# priority as both sides, while one side runs.
busy=""
start_load() {
  [ -n "$busy" ] || return 0
  for _ in $(seq "$load_processes"); do
    taskset -c "$capture_cores" sh -c 'while :; do :; done' &
    load_pids+=($!)
  done
}
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}

# CPU seconds (user + system) a process has used so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }

# One side's run, appended to "$work/results" as
# "side lost cpu xcpu wall grabbed expected codec late written dropped"
# (late: frame times the stream's tick came too late for; ffmpeg's lost
# ones; written: frames in the file by the side's own count; dropped: frames
# grabbed but not written).
run_ours() {
  local x_before x_after line ours_wall ours_user ours_sys
  x_before=$(cpu_of "$xvfb_pid")
  start_load
  RENDIVO_BENCH_SECONDS=$seconds RENDIVO_BENCH_MOVIE="$work/ours-$pair.mov" "$on_cores" "$capture_cores" \
    /usr/bin/time -f '%e %U %S' -o "$work/ours.time" "$bench" \
    --benchmark_filter='BM_DisplayCapture1080p60' >"$work/ours.out" 2>"$work/ours.err"
  stop_load
  x_after=$(cpu_of "$xvfb_pid")
  read -r ours_wall ours_user ours_sys <"$work/ours.time"
  line=$(grep '^RESULT' "$work/ours.err") || { cat "$work/ours.err" >&2; exit 1; }
  field() { echo "$line" | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }
  codec=$(grep -q 'Screen codec H.264' "$work/ours.err" && echo h264 || echo hevc)
  expected=$(field frames_expected)
  local lost=$(( $(field writer_dropped) + $(field busy_drops) + $(field late_ticks) ))
  # The scene changes in every frame: a tick that found nothing new lost it.
  [ "$base_scene" = tutorial ] || lost=$(( lost + $(field idle_ticks) ))
  local cpu
  cpu=$(echo "$ours_user + $ours_sys" | bc)
  echo "ours $lost $cpu $(echo "$x_after - $x_before" | bc) $ours_wall" \
    "$(field frames_written)+$(field idle_ticks)idle $expected $codec $(field late_ticks) $(field frames_written)" \
    "$(( $(field writer_dropped) + $(field busy_drops) ))" \
    >>"$work/results"
  echo "    ours: lost $lost (writer $(field writer_dropped), no buffer $(field busy_drops)," \
    "missed times $(field late_ticks): $(field late_after_slow_work) behind a slow grab, longest grab" \
    "$(field longest_work_ms) ms, latest wake-up $(field longest_wake_delay_ms) ms), written $(field frames_written), idle $(field idle_ticks)," \
    "copied $(field copied_frames) ($(field copies_into_new_memory) into new memory), cpu $cpu s" \
    "($(field cpu_seconds) s while capturing)"
}

run_ffmpeg() {
  # The writer's own settings (bench/writer_settings.sh) on the capture
  # cores, with the codec our service chose by its rule, and a variable frame
  # rate as ours writes: each grabbed picture once, at its grab time.
  writer_codec_args "$codec" "$(echo "$capture_cores" | tr ',' '\n' | wc -l)"
  local x_before x_after ff_wall ff_user ff_sys ff_frames ff_dup ff_drop grabbed
  x_before=$(cpu_of "$xvfb_pid")
  rm -f "$work/ffmpeg.progress"
  start_load
  "$on_cores" "$capture_cores" /usr/bin/time -f '%e %U %S' -o "$work/ffmpeg.time" \
    ffmpeg -hide_banner -loglevel error -nostats -progress "$work/ffmpeg.progress" -y \
    -f x11grab -framerate 60 -video_size 1920x1080 -draw_mouse 1 -i "$DISPLAY" -t "$seconds" \
    -fps_mode passthrough "${codec_args[@]}" -b:v 9953280 -g 120 -keyint_min 1 -pix_fmt yuv420p \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
    -movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 2000000 -f mov "$work/ffmpeg-$pair.mov"
  stop_load
  x_after=$(cpu_of "$xvfb_pid")
  read -r ff_wall ff_user ff_sys <"$work/ffmpeg.time"
  ff_frames=$(grep '^frame=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_dup=$(grep '^dup_frames=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  ff_drop=$(grep '^drop_frames=' "$work/ffmpeg.progress" | tail -1 | cut -d= -f2)
  # Frames x11grab read: those written that were not padding (none without a
  # constant rate), and those it read but dropped on the way out.
  grabbed=$(( ff_frames - ff_dup + ff_drop ))
  local lost=$(( ${expected%.*} - grabbed ))
  (( lost < 0 )) && lost=0
  echo "ffmpeg $lost $(echo "$ff_user + $ff_sys" | bc) $(echo "$x_after - $x_before" | bc) $ff_wall" \
    "$grabbed $expected $codec $lost $(( ff_frames - ff_dup )) $ff_drop" >>"$work/results"
  echo "    ffmpeg: lost $lost, wrote $ff_frames ($ff_dup duplicates), dropped $ff_drop, cpu $(echo "$ff_user + $ff_sys" | bc) s"
}

# min/median/max of column $2 for side $1 (in "$work/results", or file $3).
spread() {
  awk -v side="$1" -v col="$2" '$1 == side { print $col }' "${3:-$work/results}" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

# Gaps in a list of times (seconds, one a line): longer than 1.5 frame
# times, as "count frame-times-missed longest-ms".
time_gaps() {
  awk -v p="$(echo "scale=9; 1 / 60" | bc)" '
    NR > 1 { d = $1 - prev; n = int(d / p + 0.5); if (n >= 2) { c++; m += n - 1; if (d > l) l = d } }
    { prev = $1 }
    END { printf "%d %d %.0f", c, m, l * 1000 }' "$1"
}

# Pictures of a list of times off the scene's beat of $2 frame times: each
# time falls in a frame slot of the beat; the two neighbouring slots most
# pictures fall in are the beat (where the scene's change and the frame
# grid meet); a picture in another slot came that many frame times late.
# "count worst-frames-late".
off_beat() {
  awk -v p="$(echo "scale=9; 1 / 60" | bc)" -v b="$2" '
    NR == 1 { t0 = $1 }
    { s[NR] = int(($1 - t0) / p + 0.5) % b; h[s[NR]]++ }
    END {
      best = -1
      for (m = 0; m < b; m++) if (h[m] + h[(m + 1) % b] > best) { best = h[m] + h[(m + 1) % b]; w = m }
      for (i = 1; i <= NR; i++) { late = (s[i] - w + b) % b - 1; if (late > 0) { n++; if (late > worst) worst = late } }
      printf "%d %d", n, worst
    }' "$1"
}

# How long the pictures of a list of times (seconds, one a line) are held,
# in ms, as "longest first": the longest time between consecutive pictures
# after the first, and the first picture's own (its side's start-up: x11grab
# grabs one picture, then waits for the encoder to open).
longest_hold() {
  awk 'NR == 2 { f = $1 - prev } NR > 2 && $1 - prev > l { l = $1 - prev } { prev = $1 }
    END { printf "%.0f %.0f", l * 1000, f * 1000 }' "$1"
}

# The frame timing a written file shows, appended to "$work/timing" as
# "side frames distinct repeated ts_gaps ts_missed ts_longest_ms pic_gaps
# pic_missed pic_longest_ms off_beat off_beat_worst longest_hold_ms
# first_hold_ms".
file_timing() {
  local side=$1 file=$2 scene=$3
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$file" | grep -v '^$' \
    | sort -g >"$work/pts"
  taskset -c "$capture_cores,$other_cores" ffmpeg -hide_banner -nostats -loglevel info -i "$file" -map 0:v:0 \
    -vf mpdecimate,showinfo -f null - 2>&1 | sed -n 's/.*Parsed_showinfo.* pts_time:\([0-9.]*\).*/\1/p' >"$work/distinct"
  local frames distinct
  frames=$(wc -l <"$work/pts")
  distinct=$(wc -l <"$work/distinct")
  local beat=1
  [ "$scene" = tutorial ] && beat=6
  echo "$side $frames $distinct $(( frames - distinct )) $(time_gaps "$work/pts") $(time_gaps "$work/distinct")" \
    "$(off_beat "$work/distinct" "$beat") $(longest_hold "$work/distinct")" >>"$work/timing"
}

run_scene() {
  local scene=$1
  base_scene=${scene%-busy}
  busy=""
  [ "$base_scene" != "$scene" ] && busy=1
  # A private X server per scene; -displayfd reports the number it chose.
  exec 3>"$work/display"
  taskset -c "$other_cores" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    +extension Composite +extension RANDR +extension DAMAGE >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 3>&-
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  taskset -c "$other_cores" "$bench" --animate="$base_scene" &
  animator_pid=$!
  sleep 1

  : >"$work/results"
  : >"$work/timing"
  codec=""
  expected=0
  echo "== scene $scene, $seconds s, 1920x1080 at 60 fps, cores $capture_cores (X server and scene $other_cores), $pairs pairs" \
    "${busy:+with $load_processes spinning processes on those cores }(load average $(cut -d' ' -f1-3 /proc/loadavg))"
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
  for pair in $(seq "$pairs"); do
    file_timing ours "$work/ours-$pair.mov" "$base_scene"
    file_timing ffmpeg "$work/ffmpeg-$pair.mov" "$base_scene"
    rm -f "$work/ours-$pair.mov" "$work/ffmpeg-$pair.mov"
  done

  # Per pair, an expression of ours' columns against ffmpeg's in the file $2
  # ("$work/results" or "$work/timing"), both sides' lines side by side:
  # ours as o[i], ffmpeg's as f[i]; min/median/max over the pairs.
  per_pair() {
    paste -d' ' <(awk '$1 == "ours"' "$2") <(awk '$1 == "ffmpeg"' "$2") \
      | awk "{ n = NF / 2; for (i = 1; i <= n; i++) { o[i] = \$i; f[i] = \$(i + n) }; printf \"%.3f\\n\", $1 }" \
      | sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
  }
  local r="$work/results" t="$work/timing"
  local lost_goal cpu_goal picture_goal="" hold_goal=""
  if [ "$base_scene" = tutorial ]; then
    lost_goal="0"; cpu_goal="<= 0.5"
  else
    lost_goal="<= ffmpeg's"; cpu_goal="<= 1.0"
  fi
  [ "$base_scene" = light ] && lost_goal="0 (and <= ffmpeg's)"
  if [ -n "$busy" ]; then
    # On a busy machine what counts is what reaches the file.
    [ "$base_scene" = tutorial ] || lost_goal="none"
    cpu_goal="none"
    [ "$base_scene" = tutorial ] || { picture_goal=" (goal: at least 1.0)"; hold_goal=" (goal: below 1.0)"; }
  fi
  echo "  codec $codec, $expected frame times per run; min/median/max over $pairs pairs (load average at the end" \
    "$(cut -d' ' -f1-3 /proc/loadavg)):"
  echo "    frame times lost  Rendivo $(spread ours 2)  ffmpeg $(spread ffmpeg 2)  (goal: Rendivo $lost_goal)"
  echo "    of them late ticks Rendivo $(spread ours 9)  (goal: $lost_goal)"
  echo "    frames written    Rendivo $(spread ours 10)  ffmpeg $(spread ffmpeg 10);" \
    "Rendivo / ffmpeg $(per_pair 'o[10] / (f[10] > 0 ? f[10] : 1)' "$r")"
  echo "    frames dropped    Rendivo $(spread ours 11)  ffmpeg $(spread ffmpeg 11) (grabbed, not written)"
  echo "    CPU s (whole process) Rendivo $(spread ours 3)  ffmpeg $(spread ffmpeg 3)"
  echo "    CPU Rendivo / ffmpeg $(per_pair 'o[3] / f[3]' "$r") (goal $cpu_goal);" \
    "with the X server $(per_pair '(o[3] + o[4]) / (f[3] + f[4])' "$r")"
  echo "  the written files (min/median/max):"
  echo "    frames            Rendivo $(spread ours 2 "$t")  ffmpeg $(spread ffmpeg 2 "$t")"
  echo "    distinct pictures Rendivo $(spread ours 3 "$t")  ffmpeg $(spread ffmpeg 3 "$t");" \
    "Rendivo / ffmpeg $(per_pair 'o[3] / (f[3] > 0 ? f[3] : 1)' "$t")$picture_goal"
  echo "    repeated pictures Rendivo $(spread ours 4 "$t")  ffmpeg $(spread ffmpeg 4 "$t")"
  echo "    longest hold ms   Rendivo $(spread ours 13 "$t")  ffmpeg $(spread ffmpeg 13 "$t");" \
    "Rendivo / ffmpeg $(per_pair 'o[13] / (f[13] > 0 ? f[13] : 1)' "$t")$hold_goal;" \
    "the first picture's (start-up) Rendivo $(spread ours 14 "$t")  ffmpeg $(spread ffmpeg 14 "$t")"
  echo "    timestamp gaps    Rendivo $(spread ours 5 "$t")  ffmpeg $(spread ffmpeg 5 "$t");" \
    "frame times in them Rendivo $(spread ours 6 "$t")  ffmpeg $(spread ffmpeg 6 "$t");" \
    "longest ms Rendivo $(spread ours 7 "$t")  ffmpeg $(spread ffmpeg 7 "$t")"
  if [ "$base_scene" = tutorial ]; then
    echo "    pictures off the 100 ms beat Rendivo $(spread ours 11 "$t")  ffmpeg $(spread ffmpeg 11 "$t");" \
      "most frame times late Rendivo $(spread ours 12 "$t")  ffmpeg $(spread ffmpeg 12 "$t")"
  else
    echo "    gaps between distinct pictures Rendivo $(spread ours 8 "$t")  ffmpeg $(spread ffmpeg 8 "$t");" \
      "frame times held Rendivo $(spread ours 9 "$t")  ffmpeg $(spread ffmpeg 9 "$t")"
  fi
}

for scene in "${scenes[@]}"; do
  run_scene "$scene"
done
