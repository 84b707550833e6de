#!/usr/bin/env bash
# Source switching on a real X server: a take of N seconds (default 60) at
# 30 fps without switches, then the same take switching every S seconds
# (default 6) between the display and a 1280x720 window of another client
# (bench/SourceSwitchBench --window). The takes, the X server and the other
# client are all held on the given cores (default 0,1). Prints the frames on
# each take's source timeline per second of media time, their ratio (goal:
# at least 0.98) and the longest stretch without a frame at a switch (goal:
# at most 1/15 s).
#
# Usage: bench/source_switch.sh <build-dir> [cores, default 0,1] [seconds, default 60] [switch-seconds, default 6]
# (a Release build: cmake -DCMAKE_BUILD_TYPE=Release, target SourceSwitchBench)
set -euo pipefail

build=${1:?usage: $0 <build-dir> [cores] [seconds] [switch-seconds]}
cores=${2:-0,1}
seconds=${3:-60}
every=${4:-6}
bench="$build/bench/SourceSwitchBench"
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
[ -x "$bench" ] || { echo "no $bench: build the SourceSwitchBench target first" >&2; exit 1; }
for tool in Xvfb ffprobe taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-switch-bench.XXXXXX)
xvfb_pid=""
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server; -displayfd reports the number it chose.
exec 3>"$work/display"
taskset -c "$cores" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
  +extension Composite +extension RANDR +extension DAMAGE >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=":$(tr -d '\n' <"$work/display")"

QT_QPA_PLATFORM=xcb taskset -c "$cores" "$bench" --window >"$work/window.log" 2>&1 &
window_pid=$!
sleep 2

echo "== $seconds s at 30 fps, a switch every $every s, display 1920x1080 and a 1280x720 window, cores $cores" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
RENDIVO_BENCH_SECONDS=$seconds RENDIVO_SWITCH_SECONDS=$every QT_QPA_PLATFORM=offscreen \
  "$on_cores" "$cores" "$bench" 2>"$work/bench.err" || { tail -20 "$work/bench.err" >&2; exit 1; }
echo "(load average at the end $(cut -d' ' -f1-3 /proc/loadavg))"
