#!/usr/bin/env bash
# The New Recording screen's refresh (NewRecordingModel::load: cameras,
# microphones, displays and windows) against the plainest window listing,
# `xwininfo -root -tree`, on the same private X server (1280x720) in the
# same run, with 50 top-level windows of another client mapped. Both sides
# run held on the given cores (default 0,1; bench/on_cores.sh), and so do
# the X server, the other client and a private PulseAudio server that
# answers the microphone listing, as in the test command.
#
# Our figure is the mean wall time of one load inside a running program
# (Google Benchmark); xwininfo's is the mean wall time of one whole run of
# the command (it lists the same tree with one request per window).
#
# Usage: bench/new_recording_load.sh <build-dir> [cores, default 0,1] [runs of xwininfo, default 200]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release -DRENDIVO_BUILD_BENCH=ON,
# target NewRecordingLoadBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [cores] [runs]}
cores=${2:-0,1}
runs=${3:-200}
bench="$build/bench/NewRecordingLoadBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the NewRecordingLoadBench target first" >&2; exit 1; }
for tool in Xvfb xwininfo pulseaudio pactl bc python3 taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-newrec-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset +extension RANDR >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

export XDG_RUNTIME_DIR="$work/runtime" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse-state"
export PULSE_SERVER="unix:$work/pulse/native"
mkdir -p "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=bench_null" >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# Another client's 50 windows.
"$bench" --windows=50 >"$work/windows.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/windows.out" 2>/dev/null && break; sleep 0.1; done

listed=$(xwininfo -root -tree | grep -c '"Document ')
echo "display $DISPLAY: $listed windows of the other client; cores $cores (load average $(cut -d' ' -f1-3 /proc/loadavg))"

start=$(date +%s%N)
"$on_cores" "$cores" bash -c "for i in \$(seq $runs); do xwininfo -root -tree >/dev/null; done"
end=$(date +%s%N)
xwininfo_ms=$(echo "scale=3; ($end - $start) / 1000000 / $runs" | bc)

QT_QPA_PLATFORM=xcb "$on_cores" "$cores" "$bench" --benchmark_format=json >"$work/ours.json" 2>"$work/ours.log"
ours_ms=$(python3 -c "
import json, sys
run = json.load(open('$work/ours.json'))['benchmarks'][0]
print('%.3f' % run['real_time'])
print('windows=%d displays=%d microphones=%d failed=%d' % (run['windows'], run['displays'], run['microphones'], run['failed']), file=sys.stderr)
")
echo "xwininfo -root -tree: ${xwininfo_ms} ms per run ($runs runs)"
echo "NewRecordingModel::load: ${ours_ms} ms per load"
echo "ratio (ours / xwininfo): $(echo "scale=2; $ours_ms / $xwininfo_ms" | bc) (goal: at most 1.5; load average $(cut -d' ' -f1-3 /proc/loadavg))"
