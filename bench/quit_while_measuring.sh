#!/usr/bin/env bash
# How long the program takes to end when it is quit while idle, right after
# the New Recording screen began to measure the encoders: a fresh home (no
# encoder costs stored), New Recording opened for DELAY_MS (default 3000),
# then Ctrl+Q; the time from that key to the program's end. Rendivo runs on
# a private X server (1920x1080) and a private PulseAudio server, all held
# on the given cores; with BUSY=1 (the default) one process that only spins
# is held on each of those cores from before the program starts until it
# has ended. Given several programs (say a build before and after a change),
# they take turns round by round, the order rotating. Prints each quit's
# time, then each program's min/median/max (goal: under a second).
#
# Usage: [DELAY_MS=3000] [BUSY=1] bench/quit_while_measuring.sh <take_start_probe> <rounds> <cores> <program>...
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

here=$(cd "$(dirname "$0")" && pwd)
# Every process started from here on inherits the given cores.
taskset -cp "$measured_cores" $$ >/dev/null
. "$here/private_display.sh"
# The X server shares the cores with the program, as on a small machine.
display_cores=$measured_cores
start_private_display quit +extension Composite +extension RANDR +extension DAMAGE
. "$here/busy_cores.sh"
start_private_sound
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

: >"$work/results"
echo "== Ctrl+Q to the program's end, New Recording open ${DELAY_MS:-3000} ms, fresh home, $rounds rounds," \
  "cores $measured_cores, busy ${BUSY:-1} (load average $(cut -d' ' -f1-3 /proc/loadavg))"
count=${#programs[@]}
for round in $(seq "$rounds"); do
  for i in $(seq 0 $((count - 1))); do
    index=$(( (round + i) % count ))
    program=${programs[$index]}
    rm -rf "$work/home"
    mkdir -p "$work/home/.config"
    [ "${BUSY:-1}" = 1 ] && start_load
    status=0
    ms=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
      XDG_CACHE_HOME="$work/home/.cache" taskset -c "$measured_cores" "$probe" --quit "${DELAY_MS:-3000}" "$program" \
      2>"$work/probe.err") || status=$?
    if [ "$status" = 0 ]; then
      seconds=$(echo "scale=3; $ms / 1000" | bc)
      echo "  round $round program $((index + 1)): $seconds s"
      echo "$index $seconds" >>"$work/results"
    else
      echo "  round $round program $((index + 1)): no quit (status $status: $(head -1 "$work/probe.err"))"
    fi
    stop_load
  done
done
for index in $(seq 0 $((count - 1))); do
  spread=$(awk -v p="$index" '$1 == p { print $2 }' "$work/results" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR) printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "-" }')
  echo "  program $((index + 1)) (${programs[$index]}): min/median/max $spread s (goal: under 1)"
done
