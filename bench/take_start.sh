#!/usr/bin/env bash
# The start of a take as the user waits for it, in the running program: from
# Return on the New Recording screen to the recording bar (the countdown
# shows "3", "2", "1" a second apart; recording begins 0.65 s after the
# streams started at "1"). Rendivo runs on a private X server (1920x1080)
# with a private PulseAudio server (a null output and a null microphone), and
# all three are held on the given two cores, as on a two-core machine.
# Three cases take turns round by round (the order rotates), each in a
# fresh program:
#   measured   the encoder costs of this machine are in the settings already
#              (every take after the first);
#   measuring  the settings hold none: the New Recording screen starts
#              measuring them when it opens, DELAY_MS (default 300) before
#              Return, and the measurement is under way when the take starts;
#   busy       as "measured" on a busy machine: one process that only spins
#              is held on each of the two cores (at the program's priority)
#              from before the program starts until its take has started.
# A take whose bar does not come within 30 s counts as "no take"; with
# BACKTRACES set to a folder, every thread's stack of such a program is
# written there first (gdb); with TAKE_START_LOG set to a file, the probe
# writes the program's log of its start there. Prints each take's time,
# then each case's min/median/max beside the goal (every take starts, at
# most 3.3 s).
#
# Usage: [DELAY_MS=300] [MEASURE_MS=15000] [BACKTRACES=dir] bench/take_start.sh <release-build-dir> [rounds, default 5] [cores, default 0,1]
# The build needs the targets rendivo and take_start_probe (configure with
# -DCMAKE_BUILD_TYPE=Release -DRENDIVO_BUILD_BENCH=ON).
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [pairs] [cores]}
rounds=${2:-5}
measured_cores=${3:-0,1}
[ -z "${BACKTRACES:-}" ] || { mkdir -p "$BACKTRACES"; BACKTRACES=$(cd "$BACKTRACES" && pwd); export BACKTRACES; }
delay=${DELAY_MS:-300}
app="$build/src/rendivo"
probe="$build/bench/take_start_probe"
for program in "$app" "$probe"; do
  [ -x "$program" ] || { echo "no $program: build it (Release, -DRENDIVO_BUILD_BENCH=ON) first" >&2; exit 1; }
done
for tool in pulseaudio pactl taskset bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

here=$(cd "$(dirname "$0")" && pwd)
. "$here/private_display.sh"
# The X server shares the two cores with the program, as on a two-core machine.
other_cores=$measured_cores
start_private_display take-start +extension Composite +extension RANDR +extension DAMAGE
. "$here/busy_cores.sh"
start_private_sound

export QT_LOGGING_RULES="com.marrowfield.rendivo.recording.info=true"
# A home of its own for each run, its settings copied from `$1` (empty: none).
run_in_home() {
  local settings=$1
  shift
  rm -rf "$work/home"
  mkdir -p "$work/home/.config"
  [ -n "$settings" ] && cp -r "$settings/." "$work/home/.config/"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" taskset -c "$measured_cores" "$@"
}

# The measured settings: the New Recording screen left open until its
# measurements are done (MEASURE_MS, default 15000; more on a loaded machine).
run_in_home "" "$probe" --open-only "${MEASURE_MS:-15000}" "$app"
mkdir -p "$work/measured"
cp -r "$work/home/.config/." "$work/measured/"
grep -rqi "encoder" "$work/measured" || { echo "the New Recording screen measured nothing" >&2; exit 1; }

: >"$work/results"
echo "== Return to the recording bar, display 1920x1080, $rounds rounds, cores $measured_cores" \
  "(New Recording open $delay ms before Return; load average $(cut -d' ' -f1-3 /proc/loadavg))"
cases=(measuring measured busy)
for round in $(seq "$rounds"); do
  for i in 0 1 2; do
    side=${cases[$(( (round + i) % 3 ))]}
    settings=""
    [ "$side" = measuring ] || settings="$work/measured"
    [ "$side" = busy ] && start_load
    export TAKE_START_BACKTRACE=""
    [ -n "${BACKTRACES:-}" ] && TAKE_START_BACKTRACE="$BACKTRACES/round$round-$side.txt"
    if ms=$(run_in_home "$settings" "$probe" "$delay" "$app" 2>"$work/probe.err"); then
      seconds=$(echo "scale=3; $ms / 1000" | bc)
      echo "  round $round $side: $seconds s"
      echo "$side $seconds" >>"$work/results"
    else
      echo "  round $round $side: no take ($(head -1 "$work/probe.err"))"
      echo "$side none" >>"$work/results"
      [ -n "${BACKTRACES:-}" ] && cp "$work/probe.err" "$BACKTRACES/round$round-$side.log"
    fi
    stop_load
  done
done

spread() {
  awk -v side="$1" '$1 == side && $2 != "none" { print $2 }' "$work/results" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }'
  local missing
  missing=$(awk -v side="$1" '$1 == side && $2 == "none"' "$work/results" | wc -l)
  (( missing == 0 )) || printf " (%d without a take)" "$missing"
}
echo "  Return to bar, s, min/median/max: measured $(spread measured)  measuring $(spread measuring)" \
  " busy $(spread busy)  (goal: every take starts, at most 3.3)"
