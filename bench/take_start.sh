#!/usr/bin/env bash
# The start of a take as the user waits for it, in the running program: from
# Return on the New Recording screen to the recording bar (the countdown
# shows "3", "2", "1" a second apart; recording begins 0.65 s after the
# streams started at "1"). Rendivo runs on a private X server (1920x1080)
# with a private PulseAudio server (a null output and a null microphone), and
# all three are held on the given two cores, as on a two-core machine.
# Four cases take turns round by round (the order rotates), each in a
# fresh program:
#   measured    the encoder costs of this machine are in the settings already
#               (every take after the first);
#   measuring   the settings hold none: the New Recording screen starts
#               measuring them when it opens, DELAY_MS (default 300) before
#               Return, and the measurement is under way when the take starts;
#   busy        as "measured" on a busy machine: one process that only spins
#               is held on each of the two cores (at the program's priority)
#               from before the program starts until its take has ended;
#   fresh-busy  as "measuring" on that busy machine: a new user's first take.
# A take whose bar does not come within 30 s counts as "no take"; with
# BACKTRACES set to a folder, every thread's stack of such a program is
# written there first (gdb); with TAKE_START_LOG set to a file, the probe
# writes the program's log of its start there. With TAKE_SECONDS set, each
# take records that long after its bar came and is stopped with the stop
# shortcut, and its screen track's frames are counted: those the writer
# wrote and those it dropped (lost). Given several build folders
# (separated by ':', say the code before and after a change), each round
# runs every case with each of them, the order rotating too. Prints each
# take's time (and losses) and the CPU seconds the encoder measurement used
# from Return to the stop (to the bar without TAKE_SECONDS): its measuring
# processes' + its threads' in the program (bench/takestart/MeasurementCpu.h:
# a measuring process is told by its name and its process group or scratch
# folder, whoever its parent; each run has a temporary folder of its own),
# then each case's min/median/max beside the goal
# (every take starts, at most 3.3 s; fresh-busy at most 1.1 x busy at the
# median), and with TAKE_SECONDS each case's takes and frames lost. Each
# measurement makes a scratch folder in the run's temporary folder just
# before it starts its process: a take whose measurement made one while no
# measuring process was seen, or a New Recording screen that measured the
# settings without one seen, stops the script with an error (its figure
# would count nothing). A take whose measurement made none started no
# process (it was held back before it came to): it says so, and counts the
# threads alone. A measured or busy take whose New Recording screen measured
# again stops the script too: the settings measured ahead were not complete
# (MEASURE_MS too short), and the case would not be what it says.
#
# Usage: [DELAY_MS=300] [MEASURE_MS=15000] [TAKE_SECONDS=s] [BACKTRACES=dir]
#        bench/take_start.sh <release-build-dir>[:<release-build-dir>...] [rounds, default 5] [cores, default 0,1]
# Each build needs the target rendivo, the first also take_start_probe
# (configure with -DCMAKE_BUILD_TYPE=Release -DRENDIVO_BUILD_BENCH=ON).
set -euo pipefail

IFS=: read -r -a builds <<<"${1:?usage: $0 <release-build-dir>[:<release-build-dir>...] [rounds] [cores]}"
rounds=${2:-5}
measured_cores=${3:-0,1}
[ -z "${BACKTRACES:-}" ] || { mkdir -p "$BACKTRACES"; BACKTRACES=$(cd "$BACKTRACES" && pwd); export BACKTRACES; }
delay=${DELAY_MS:-300}
take_seconds=${TAKE_SECONDS:-}
apps=()
for build in "${builds[@]}"; do apps+=("$(cd "$build" && pwd)/src/rendivo"); done
app=${apps[0]}
probe="$(cd "${builds[0]}" && pwd)/bench/take_start_probe"
for program in "${apps[@]}" "$probe"; do
  [ -x "$program" ] || { echo "no $program: build it (Release, -DRENDIVO_BUILD_BENCH=ON) first" >&2; exit 1; }
done
for tool in pulseaudio pactl taskset bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

here=$(cd "$(dirname "$0")" && pwd)
# Every process started from here on inherits the given cores.
taskset -cp "$measured_cores" $$ >/dev/null
. "$here/private_display.sh"
# The X server shares the two cores with the program, as on a two-core machine.
display_cores=$measured_cores
start_private_display take-start +extension Composite +extension RANDR +extension DAMAGE
. "$here/busy_cores.sh"
start_private_sound

export QT_LOGGING_RULES="com.marrowfield.rendivo.recording.info=true"
[ -n "$take_seconds" ] && QT_LOGGING_RULES="$QT_LOGGING_RULES;com.marrowfield.rendivo.capture.info=true"
# A home and a temporary folder of its own for each run, its settings copied
# from `$1` (empty: none).
run_in_home() {
  local settings=$1
  shift
  rm -rf "$work/home" "$work"/tmp.*
  mkdir -p "$work/home/.config"
  [ -n "$settings" ] && cp -r "$settings/." "$work/home/.config/"
  # A name of its own: a measuring process of an earlier run is never taken for this one's.
  local tmp
  tmp=$(mktemp -d "$work/tmp.XXXXXX")
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$tmp" taskset -c "$measured_cores" "$@"
}

# The measured settings: the New Recording screen left open until its
# measurements are done (MEASURE_MS, default 15000; more on a loaded machine).
TAKE_START_CPU="$work/cpu" run_in_home "" "$probe" --open-only "${MEASURE_MS:-15000}" "$app"
mkdir -p "$work/measured"
cp -r "$work/home/.config/." "$work/measured/"
grep -rqi "encoder" "$work/measured" || { echo "the New Recording screen measured nothing" >&2; exit 1; }
read -r _ _ found _ _ folders <"$work/cpu"
if ((found == 0 || folders <= 0)); then
  echo "the New Recording screen measured, but the probe saw $found measuring processes and $folders scratch" \
    "folders: it cannot count the measurement's processes" >&2
  exit 1
fi

: >"$work/results"
echo "== Return to the recording bar, display 1920x1080, $rounds rounds, cores $measured_cores" \
  "(New Recording open $delay ms before Return${take_seconds:+; takes of $take_seconds s};" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg))"
cases=(measuring measured busy fresh-busy)
count=${#apps[@]}
# The screen track of the take in log $1: the frames its writer wrote and
# those it dropped, "none none" when the log says nothing. The frames the
# capture log calls skipped came before the take's clock started (while
# "1" was shown): none of them was part of the take, so none is a loss.
screen_frames() {
  awk '/\[screen[^]]*\] finished:/ { for (i = 1; i <= NF; ++i) { if ($i ~ /^samples/) w = $(i - 1); if ($i ~ /^dropped/) d = $(i - 1) }; seen = 1 }
       END { if (seen) print w + 0, d + 0; else print "none none" }' "$1"
}
for round in $(seq "$rounds"); do
  for j in $(seq 0 $((count - 1))); do
    index=$(( (round + j) % count ))
    for i in 0 1 2 3; do
      side=${cases[$(( (round + i) % 4 ))]}
      settings=""
      case $side in measured | busy) settings="$work/measured" ;; esac
      case $side in busy | fresh-busy) start_load ;; esac
      export TAKE_START_BACKTRACE=""
      [ -n "${BACKTRACES:-}" ] && TAKE_START_BACKTRACE="$BACKTRACES/round$round-$index-$side.txt"
      label="$side"
      (( count == 1 )) || label="$side program $((index + 1))"
      take=()
      [ -n "$take_seconds" ] && take=(--take "$take_seconds")
      rm -f "$work/cpu"
      if ms=$(TAKE_START_LOG="$work/take.log" TAKE_START_CPU="$work/cpu" run_in_home "$settings" "$probe" "${take[@]}" "$delay" "${apps[$index]}" \
        2>"$work/probe.err"); then
        seconds=$(echo "scale=3; $ms / 1000" | bc)
        written=none
        lost=none
        [ -n "$take_seconds" ] && read -r written lost < <(screen_frames "$work/take.log")
        folders=""
        read -r cpu_process cpu_threads found counted collected folders <"$work/cpu" || true
        if [ -z "$folders" ] || ((folders < 0)); then
          echo "round $round $label: the probe wrote no measurement CPU or watched no scratch folders; no figure" >&2
          exit 1
        fi
        if ((found < folders)); then
          echo "round $round $label: the measurement made $folders scratch folders but only $found measuring" \
            "processes were seen; its CPU would be counted short" >&2
          exit 1
        fi
        case $side in
          measured | busy)
            if ((folders > 0)); then
              echo "round $round $label: the settings measured ahead lack a figure (the New Recording screen" \
                "measured again); MEASURE_MS=${MEASURE_MS:-15000} was too short for this machine" >&2
              exit 1
            fi ;;
        esac
        processes="processes of the measuring program: $found seen, $counted counted, $collected of them with their exit;"
        processes="$processes $folders measurement(s) started"
        ((folders > 0)) || processes="no measuring process started"
        echo "  round $round $label: $seconds s${take_seconds:+, screen frames written $written, lost $lost}," \
          "measurement CPU $cpu_process + $cpu_threads s ($processes)"
        echo "$index $side $seconds $lost $cpu_process $cpu_threads $written $folders" >>"$work/results"
      else
        echo "  round $round $label: no take ($(head -1 "$work/probe.err"))"
        echo "$index $side none none none none none none" >>"$work/results"
        [ -n "${BACKTRACES:-}" ] && cp "$work/probe.err" "$BACKTRACES/round$round-$index-$side.log"
      fi
      [ -n "${TAKE_START_LOG:-}" ] && cp "$work/take.log" "$TAKE_START_LOG.round$round-$index-$side" 2>/dev/null
      stop_load
    done
  done
done

spread() {
  awk -v program="$1" -v side="$2" '$1 == program && $2 == side && $3 != "none" { print $3 }' "$work/results" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }'
  local missing
  missing=$(awk -v program="$1" -v side="$2" '$1 == program && $2 == side && $3 == "none"' "$work/results" | wc -l)
  (( missing == 0 )) || printf " (%d without a take)" "$missing"
}
median() {
  awk -v program="$1" -v side="$2" '$1 == program && $2 == side && $3 != "none" { print $3 }' "$work/results" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}
# Takes, takes that lost frames, frames lost in all, the most one take lost,
# and the fewest frames one take wrote.
losses() {
  awk -v program="$1" -v side="$2" '$1 == program && $2 == side && $4 != "none" {
      n++; total += $4; if ($4 > 0) lossy++; if ($4 > worst) worst = $4; if (fewest == "" || $7 < fewest) fewest = $7 }
    END { printf "%d takes, %d losing frames, %d frames in all, at most %d; fewest written %s", n, lossy, total, worst, fewest }' "$work/results"
}
# The measurement's CPU in the takes, processes + threads, min/median/max,
# and in how many takes it started no process.
measurement_cpu() {
  awk -v program="$1" -v side="$2" '$1 == program && $2 == side && $5 != "none" { print $5 + $6 }' "$work/results" \
    | sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f/%.3f/%.3f", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }'
  awk -v program="$1" -v side="$2" '$1 == program && $2 == side && $8 != "none" { n++; if ($8 == 0) none++ }
    END { printf " (no process started in %d of %d)", none, n }' "$work/results"
}
for index in $(seq 0 $((count - 1))); do
  (( count == 1 )) || echo "  program $((index + 1)): ${apps[$index]}"
  echo "  Return to bar, s, min/median/max: measured $(spread "$index" measured)  measuring $(spread "$index" measuring)" \
    " busy $(spread "$index" busy)  fresh-busy $(spread "$index" fresh-busy)  (goal: every take starts, at most 3.3)"
  busy=$(median "$index" busy)
  fresh=$(median "$index" fresh-busy)
  [ -n "$busy" ] && [ -n "$fresh" ] \
    && echo "  fresh-busy median / busy median: $(echo "scale=2; $fresh / $busy" | bc) (goal: at most 1.1)"
  if [ -n "$take_seconds" ]; then
    for side in "${cases[@]}"; do echo "  screen frames lost, $side: $(losses "$index" "$side")"; done
  fi
  echo "  measurement CPU in the take, s, min/median/max (goal: at most 0.05 in every take):"
  for side in "${cases[@]}"; do echo "    $side $(measurement_cpu "$index" "$side")"; done
done
