#!/usr/bin/env bash
# How long the program takes to end when it is quit a few seconds after a
# take, while the encoder measurement that the take held back runs again: a
# fresh home (no encoder costs stored), New Recording opened for 300 ms, a
# take of TAKE_SECONDS (default 3) stopped with the stop shortcut, then,
# AFTER_MS after the screen capture stopped, Ctrl+Q; the time from that key
# to the program's end. Ctrl+Q goes where the focus is when a window of the
# program has it, as a person's keys do: the take leaves an alert up (the
# bench's machine has no camera, which the recording's note says), and the
# toolkit drops keys sent to the main window it blocks. AFTER_MS unset: 5000
# to 9000 ms, a second more each round (the measurement is then starting,
# running or between two encoders). Rendivo runs on a private X server
# (1920x1080) and a private PulseAudio server, all held on the given cores;
# with BUSY=1 (the default) one process that only spins is held on each of
# those cores from before the program starts until it has ended. Given
# several programs (say a build before and after a change), they take turns
# round by round, the order rotating. Prints each quit's time and what its
# log says of the quit (the pools' wait given up, the measurement given up),
# then each program's min/median/max (goal: under a second) and how many
# quits found the pools still busy. Each run has a temporary folder of its
# own, to see whether a measurement's scratch folder was left there. With
# LOGS naming a folder, each run's log is kept there (with timestamps;
# EXTRA_LOGGING_RULES adds logging rules, say qt.qpa.events=true); with
# BACKTRACES naming one, a quit still running after 2 s has every thread's
# stack written there (gdb). With PROC_READER=1, a process on the same cores
# reads the /proc entries (status, stat, maps, the fd listing) of the run's
# measuring processes every 5 ms, zombies included, as a system monitor does
# less often: the kernel's collection of a killed measuring process can then
# take seconds (the system's, since the measuring process is not the
# program's child). The reader lives through the whole round: a round whose
# reader has died by the quit, or saw no measuring process, stops the
# script with an error rather than give a figure without one.
#
# Usage: [TAKE_SECONDS=3] [AFTER_MS=ms] [BUSY=1] [PROC_READER=1] [LOGS=dir] [EXTRA_LOGGING_RULES=rules] [BACKTRACES=dir]
#        bench/quit_after_take.sh <take_start_probe> <rounds> <cores> <program>...
set -euo pipefail

probe=${1:?usage: $0 <take_start_probe> <rounds> <cores> <program>...}
rounds=${2:?rounds}
measured_cores=${3:?cores, e.g. 6,7}
shift 3
programs=("$@")
[ ${#programs[@]} -gt 0 ] || { echo "no program given" >&2; exit 2; }
for tool in pulseaudio pactl taskset bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
for dir in LOGS BACKTRACES; do
  [ -z "${!dir:-}" ] || { mkdir -p "${!dir}"; printf -v "$dir" '%s' "$(cd "${!dir}" && pwd)"; }
done

here=$(cd "$(dirname "$0")" && pwd)
# Every process started from here on inherits the given cores.
taskset -cp "$measured_cores" $$ >/dev/null
. "$here/private_display.sh"
# The X server shares the cores with the program, as on a small machine.
display_cores=$measured_cores
start_private_display quit-after-take +extension Composite +extension RANDR +extension DAMAGE
. "$here/busy_cores.sh"
start_private_sound
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export QT_LOGGING_RULES="com.marrowfield.rendivo.recording.info=true;com.marrowfield.rendivo.capture.info=true${EXTRA_LOGGING_RULES:+;$EXTRA_LOGGING_RULES}"
export QT_MESSAGE_PATTERN="%{time process} %{category}: %{message}"

# Reads the /proc entries of this run's measuring processes (another run's
# are left alone) every 5 ms, looking for new ones every 50 ms; only
# builtins between two looks, so that the 5 ms hold. A measuring process is
# not the program's child (the system collects it): it is told by its
# scratch folder, its last argument, in this run's temporary folder; once
# seen, it is read until its id is gone, as a zombie too (whose arguments
# can no longer be read). Each measuring process seen is written to
# $work/reader-seen. Runs without `set -e`: a read that meets a file's end
# (read -d '' always does) or a process gone between two looks fails, and
# must not end the reader.
read_measuring_processes() {
  set +e
  local pids=() next=0 now pid nap line arguments
  local -A seen=()
  exec {nap}<> <(:)
  while :; do
    now=${EPOCHREALTIME/./}
    now=${now:0:-3}
    if ((now >= next)); then
      pids=()
      for pid in $(pgrep -x rendivo-encoder); do  # the name the kernel keeps, 15 bytes
        if [ -z "${seen[$pid]:-}" ]; then
          arguments=()
          mapfile -d '' -t arguments 2>/dev/null <"/proc/$pid/cmdline" || continue
          [ ${#arguments[@]} -gt 0 ] && [[ ${arguments[-1]} == "$work/tmp/"* ]] || continue
          seen[$pid]=1
          echo "$pid" >>"$work/reader-seen"
        fi
        pids+=("$pid")
      done
      next=$((now + 50))
    fi
    for pid in "${pids[@]}"; do
      { read -r -d '' line <"/proc/$pid/status"; read -r -d '' line <"/proc/$pid/stat"
        read -r -d '' line <"/proc/$pid/maps"; } 2>/dev/null
      # shellcheck disable=SC2034  # the listing is the read
      line=(/proc/"$pid"/fd/*)
    done
    read -r -t 0.005 -u "$nap" line
  done
}
reader_pid=""
stop_reader() {
  [ -n "$reader_pid" ] || return 0
  kill "$reader_pid" 2>/dev/null || true
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=""
}
# Before the shared exit's wait for every process started here.
eval "set -- $(trap -p EXIT)"
trap "stop_reader; $3" EXIT

: >"$work/results"
take_seconds=${TAKE_SECONDS:-3}
echo "== Ctrl+Q to the program's end, a take of $take_seconds s stopped ${AFTER_MS:-5000-9000} ms before," \
  "fresh home, $rounds rounds, cores $measured_cores, busy ${BUSY:-1}, /proc reader ${PROC_READER:-0}" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
count=${#programs[@]}
for round in $(seq "$rounds"); do
  after=${AFTER_MS:-$((5000 + (round - 1) % 5 * 1000))}
  for i in $(seq 0 $((count - 1))); do
    index=$(( (round + i) % count ))
    program=${programs[$index]}
    rm -rf "$work/home" "$work/tmp"
    mkdir -p "$work/home/.config" "$work/tmp"
    log="$work/run.log"
    [ -n "${LOGS:-}" ] && log="$LOGS/round$round-program$((index + 1)).log"
    backtrace=""
    [ -n "${BACKTRACES:-}" ] && backtrace="$BACKTRACES/round$round-program$((index + 1)).txt"
    [ "${BUSY:-1}" = 1 ] && start_load
    if [ "${PROC_READER:-0}" = 1 ]; then
      : >"$work/reader-seen"
      read_measuring_processes &
      reader_pid=$!
    fi
    status=0
    ms=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
      XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp" TAKE_START_LOG="$log" TAKE_START_BACKTRACE="$backtrace" \
      TAKE_QUIT_AFTER_MS="$after" taskset -c "$measured_cores" "$probe" --take "$take_seconds" 300 "$program" \
      2>"$work/probe.err") || status=$?
    # The reader ran at the quit only if it still runs now, and it read a
    # measuring process only if it found one.
    if [ -n "$reader_pid" ]; then
      if ! kill -0 "$reader_pid" 2>/dev/null; then
        echo "round $round program $((index + 1)): the /proc reader died before the quit ended; no figure" >&2
        exit 1
      fi
      if [ ! -s "$work/reader-seen" ]; then
        echo "round $round program $((index + 1)): the /proc reader found no measuring process; no figure" >&2
        exit 1
      fi
      read_count=$(wc -l <"$work/reader-seen")
    fi
    stop_reader
    stop_load
    if [ "$status" != 0 ]; then
      echo "  round $round program $((index + 1)): no quit (status $status: $(head -1 "$work/probe.err"))"
      continue
    fi
    busy=0
    grep -q "Work pools still busy" "$log" && busy=1
    notes=""
    [ "$busy" = 1 ] && notes=" pools still busy: $(grep -o 'after the quit (.*);' "$log" | head -1)"
    grep -q "given up for the quit" "$log" && notes="$notes measurement given up"
    compgen -G "$work/tmp/rendivo-calibration-*" >/dev/null && notes="$notes scratch folder left"
    over=$(grep -o 'Ctrl+Q pressed over 0x[0-9a-f]* "[^"]*"' "$log" | head -1 | sed 's/^[^"]*"\(.*\)"$/\1/' || true)
    [ -n "$over" ] && notes="$notes, pressed over \"$over\""
    seconds=$(echo "scale=3; $ms / 1000" | bc)
    [ -n "${read_count:-}" ] && notes="$notes, the reader read $read_count processes of the measuring program"
    echo "  round $round program $((index + 1)) (${after} ms after the stop): $seconds s$notes"
    echo "$index $seconds $busy" >>"$work/results"
  done
done
for index in $(seq 0 $((count - 1))); do
  spread=$(awk -v p="$index" '$1 == p { print $2 }' "$work/results" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }')
  busy=$(awk -v p="$index" '$1 == p && $3 == 1 { n++ } END { print n + 0 }' "$work/results")
  runs=$(awk -v p="$index" '$1 == p { n++ } END { print n + 0 }' "$work/results")
  echo "  program $((index + 1)) (${programs[$index]}): min/median/max $spread s (goal: under 1)," \
    "pools still busy in $busy of $runs"
done
