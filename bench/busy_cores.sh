# Sourced by the bench scripts that measure the program on a few cores, after
# private_display.sh's start_private_display:
#   start_private_sound   a private PulseAudio server (a null output and a null
#                         microphone) held on $measured_cores; $pulse_pid
#   start_load/stop_load  the busy machine: one process that only spins held
#                         on each of $measured_cores (at the caller's priority)
# and, on exit, ends all of them with the X server and removes $work.
pulse_pid=""
load_pids=()
start_load() {
  local core
  for core in $(echo "$measured_cores" | tr ',' ' '); do
    taskset -c "$core" sh -c 'while :; do :; done' &
    load_pids+=($!)
  done
}
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap 'stop_load; [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null;
  wait 2>/dev/null; rm -rf "$work"' EXIT

start_private_sound() {
  export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse-state" PULSE_SERVER="unix:$work/pulse/native"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  taskset -c "$measured_cores" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=bench_output" -L "module-null-source source_name=bench_microphone" \
    >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink bench_output >/dev/null
  pactl set-default-source bench_microphone >/dev/null
}
