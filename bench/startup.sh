#!/usr/bin/env bash
# Start-up time under a private Xvfb, with a library of 1,000
# projects: from process start to the first painted frame of Rendivo's main
# window, and to the frame that shows the home screen's cards, against a
# minimal Qt Widgets program that opens an empty 1180 x 760 QMainWindow (its
# first frame). Both programs are measured in the same run, in alternated
# pairs (the order turning at each pair), each in a fresh process, after one
# warm-up run each. Prints the min/median/max of each and of the pairs'
# ratios Rendivo / empty window, for both of Rendivo's frames (goals at the
# median: the first frame at most 2.0, the cards' frame at most 2.5; the
# library scan runs in the background and must not hold the window back).
# Both sides run on the same private session bus, as on a desktop, where
# every Qt program connects to it at start-up (without one, the bus library
# tries to start one for each program). The X server, the bus and the
# library's writer run held on the given cores with both programs.
#
# Usage: bench/startup.sh <release-build-dir> [pairs, default 9] [cores, default 0,1] [projects, default 1000]
# The build needs the targets rendivo, startup_first_frame_probe,
# startup_empty_window and startup_write_library (configure with
# -DRENDIVO_BUILD_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

build=${1:?usage: $0 <release-build-dir> [runs] [cores] [projects]}
runs=${2:-9}
cores=${3:-0,1}
projects=${4:-1000}
app="$build/src/rendivo"
probe="$build/bench/startup_first_frame_probe"
empty="$build/bench/startup_empty_window"
writer="$build/bench/startup_write_library"
for program in "$app" "$probe" "$empty" "$writer"; do
  [ -x "$program" ] || { echo "no $program: build it (Release, -DRENDIVO_BUILD_BENCH=ON) first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 1; }
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is missing" >&2; exit 1; }
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-startup-bench.XXXXXX)
xvfb_pid="" bus_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private server with a black root (-br): an unpainted window shows black.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -br -nolisten tcp +extension RANDR >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# The application's own home: its settings, library and single-instance socket.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# The session bus, on a socket in the scratch folder.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" --print-address=3 \
  3>"$work/bus-address" 2>"$work/bus.log" &
bus_pid=$!
for _ in $(seq 100); do [ -s "$work/bus-address" ] && break; sleep 0.05; done
[ -s "$work/bus-address" ] || { echo "the session bus did not start" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS
# No sound server is started here, and none may be started by a client.
export PULSE_SERVER="${PULSE_SERVER:-unix:/nonexistent}"
"$writer" "$HOME/Videos/Rendivo" "$projects"
echo "library: $(ls "$HOME/Videos/Rendivo/Projects" | wc -l) projects; cores $cores; $runs alternated pairs" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"

measure() { "$here/on_cores.sh" "$cores" "$probe" "$@" 2>>"$work/probe.log"; }
# Where the home screen's first card draws its picture's lower part, its
# duration badge and its name (the main window at its default 1180 x 760):
# left of the empty state's centred texts, below the grid's header row.
cards_region=250,330,240,80
measure_app() { measure --cards "$cards_region" "$app"; }

measure_app >/dev/null
measure "$empty" >/dev/null
ours=() cards=() theirs=() ratios=() card_ratios=()
for pair in $(seq "$runs"); do
  if [ $(( pair % 2 )) = 1 ]; then
    read -r a c < <(measure_app); b=$(measure "$empty")
  else
    b=$(measure "$empty"); read -r a c < <(measure_app)
  fi
  ours+=("$a") cards+=("$c") theirs+=("$b")
  ratios+=("$(echo "$a / $b" | bc -l)") card_ratios+=("$(echo "$c / $b" | bc -l)")
done

spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f/%.2f/%.2f", v[1], m, v[NR] }'; }
echo "rendivo first frame runs (ms): ${ours[*]}"
echo "rendivo cards' frame runs (ms): ${cards[*]}"
echo "empty window runs (ms): ${theirs[*]}"
printf 'rendivo first frame min/median/max: %s ms\n' "$(spread "${ours[@]}")"
printf "rendivo cards' frame min/median/max: %s ms\n" "$(spread "${cards[@]}")"
printf 'empty window min/median/max: %s ms\n' "$(spread "${theirs[@]}")"
printf 'first frame: ratio rendivo/empty per pair, min/median/max: %s (goal: median <= 2.0)\n' "$(spread "${ratios[@]}")"
printf "cards' frame: ratio rendivo/empty per pair, min/median/max: %s (goal: median <= 2.5)\n" \
  "$(spread "${card_ratios[@]}")"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
