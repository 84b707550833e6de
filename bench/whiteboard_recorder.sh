#!/bin/sh
# The whiteboard recorder's CPU time against the screen track's writer of the
# same kind, both in one release run pinned to two cores (default 2 and 3).
# Usage: bench/whiteboard_recorder.sh [build folder] [cores]
set -eu
build=${1:-build-rel}
cores=${2:-2,3}
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec taskset -c "$cores" "$build/bench/WhiteboardRecorderBench" \
  --benchmark_counters_tabular=true
