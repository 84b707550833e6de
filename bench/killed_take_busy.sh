#!/usr/bin/env bash
# A take killed with SIGKILL on a busy machine: how much of each track the
# files on disk lost. The test build's kill program records a take on the
# synthetic devices (screen 640x360 HEVC, camera, microphone, system audio,
# a still whiteboard) with the encoders of the screen, camera and sound
# tracks on one CPU that a spinning thread of its own shares, and dies at
# the given take time without waiting for its writers. The whole program is
# held on the given cores, each of which a spinning process keeps busy too.
# For each kill, prints each track's end on disk (ffprobe: last packet's
# time plus its length) and the seconds lost before the kill ("none": no
# whole fragment on disk, the track is lost), and when the screen's first
# whole fragment was seen on disk ("first"). Goal: every track kept, at
# most 2 s lost, from a kill 1 s after the start on.
#
# Usage: [STDERR_LOG=file] [SCREEN=1280x720] [BOARD=off] [THREAD_TIMES=1]
#        bench/killed_take_busy.sh <test-build-dir> [runs per kill time, default 5] [cores, default 2,3] [kill times, default "1.0 1.5 6.6"]
# (STDERR_LOG collects the program's log; SCREEN is the display's size,
# 640x360 unless given; BOARD=off records the take without its whiteboard
# track; THREAD_TIMES=1 adds each thread's CPU time at the kill to the log.)
# Kill times "uniform:<from>:<to>" draw each run's time uniformly in that
# range (seeded by SEED, default 1). A test cannot hold this: on 2 busy
# cores the losses depend on the machine's load.
# The build needs the target KilledTakeProgram (scripts/test builds it).
set -euo pipefail

build=${1:?usage: $0 <test-build-dir> [runs] [cores] [kill times]}
runs=${2:-5}
cores=${3:-2,3}
kills=${4:-1.0 1.5 6.6}
program="$build/tests/recording/KilledTakeProgram"
[ -x "$program" ] || { echo "no $program: build the tests first (scripts/test)" >&2; exit 1; }
command -v ffprobe >/dev/null || { echo "ffprobe is missing" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

load_pids=()
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
work=$(mktemp -d /tmp/rendivo-killed-take.XXXXXX)
trap 'stop_load; rm -rf "$work"' EXIT
options=()
[ -n "${SCREEN:-}" ] && options+=("screen=$SCREEN")
[ "${BOARD:-on}" = off ] && options+=(no-board)
[ -n "${THREAD_TIMES:-}" ] && options+=(thread-times)
tracks=(screen camera microphone systemAudio)
[ "${BOARD:-on}" = off ] || tracks+=(whiteboard)
for core in $(echo "$cores" | tr ',' ' '); do
  taskset -c "$core" sh -c 'while :; do :; done' &
  load_pids+=($!)
done

# The end of a file's track on disk, seconds of take time; empty when none.
# The demuxer gives every packet of a fragmented movie one frame's length,
# while a fragment records how long its last picture lasts (up to the next
# fragment's first): the stream's end, as recovery reads it, counts too.
track_end() {
  local packets
  packets=$(ffprobe -v quiet -select_streams 0 -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" 2>/dev/null || true)
  [ -n "$packets" ] || return 0
  {
    echo "$packets"
    ffprobe -v quiet -select_streams 0 -show_entries stream=start_time,duration -of csv=p=0 "$1" 2>/dev/null || true
  } | awk -F, '$1 != "" && $1 != "N/A" { end = $1 + ($2 == "N/A" ? 0 : $2); if (end > best) best = end }
               END { if (best > 0) printf "%.3f", best }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), spinning processes on cores $cores"
printf '%-6s %-4s %-8s %-6s' kill run killed first
for name in "${tracks[@]}"; do printf ' %-16s' "$name"; done
echo
worst=0
lost_tracks=0
draw=0
for kill_spec in $kills; do
  for run in $(seq "$runs"); do
    kill_at=$kill_spec
    if [[ $kill_spec == uniform:* ]]; then
      draw=$((draw + 1))
      kill_at=$(awk -F: -v seed="${SEED:-1}" -v n="$draw" \
        'BEGIN { srand(seed); for (i = 0; i < n; ++i) r = rand() } { printf "%.3f", $2 + r * ($3 - $2) }' <<<"$kill_spec")
    fi
    library="$work/library-$kill_at-$run"
    mkdir -p "$library"
    output=$("$here/on_cores.sh" "$cores" "$program" "$library" "$kill_at" one-busy-core "${options[@]}" 2>>"${STDERR_LOG:-/dev/null}" || true)
    folder=$(sed -n 's/^folder //p' <<<"$output")
    killed=$(sed -n 's/^killed //p' <<<"$output")
    if [ -z "$folder" ] || [ -z "$killed" ]; then
      echo "$kill_at $run: the take did not run"
      continue
    fi
    first=$(sed -n 's/^first screen.mov //p' <<<"$output")
    printf '%-6s %-4s %-8.3f %-6s' "$kill_at" "$run" "$killed" "${first:--}"
    for name in "${tracks[@]}"; do
      end=$(track_end "$folder/$name.mov" || true)
      if [ -z "$end" ]; then
        printf ' %-16s' "none"
        lost_tracks=$((lost_tracks + 1))
      else
        lost=$(awk -v k="$killed" -v e="$end" 'BEGIN { printf "%.3f", k - e }')
        printf ' %-16s' "$end (-$lost)"
        worst=$(awk -v l="$lost" -v w="$worst" 'BEGIN { print (l > w ? l : w) }')
      fi
    done
    echo
    rm -rf "$library"
  done
done
printf 'worst loss %.3f s, tracks lost %d (goal: at most 2 s, none)\n' "$worst" "$lost_tracks"
