# Sourced by the bench scripts that measure on a private X server:
#   start_private_display <name> [Xvfb arguments…]
# makes the scratch folder $work (removed on exit, with the server), starts
# Xvfb held on $display_cores, which the caller sets to the cores it was
# given (the server draws for the measured program, so it shares its cores,
# as on a machine that small), and exports DISPLAY, QT_QPA_PLATFORM=xcb and
# a private HOME and XDG_RUNTIME_DIR. $xvfb_pid is the server's process.
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 1; }

start_private_display() {
  local name=$1
  shift
  : "${display_cores:?set display_cores (the cores the script was given) before start_private_display}"
  work=$(mktemp -d "/tmp/rendivo-$name-bench.XXXXXX")
  xvfb_pid=""
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  # -displayfd reports the number the server chose.
  exec 3>"$work/display"
  taskset -c "$display_cores" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset "$@" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 3>&-
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  export QT_QPA_PLATFORM=xcb
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}
