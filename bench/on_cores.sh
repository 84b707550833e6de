#!/usr/bin/env bash
# Runs a command held on the given CPUs together with every thread it will
# ever make: inside a cpuset cgroup, which no thread can leave by setting its
# own affinity (libx265 widens its workers' affinity to the whole NUMA node,
# which taskset alone does not prevent). The comparison scripts start both
# sides through this, so that both are held the same way.
#
# Without a writable cpuset cgroup (v1 or v2) it falls back to taskset and
# says so on stderr: the figures are then not comparable for x265.
#
# Usage: bench/on_cores.sh <cpu list, e.g. 0,1> <command> [args...]
set -euo pipefail
cores=${1:?usage: $0 <cpus> <command> [args...]}
shift

make_group() {
  local name="rendivo-bench-$$-$RANDOM"
  if [ -d /sys/fs/cgroup/cpuset ] && [ -w /sys/fs/cgroup/cpuset ]; then
    local group="/sys/fs/cgroup/cpuset/$name"
    mkdir "$group" 2>/dev/null || return 1
    echo "$cores" >"$group/cpuset.cpus" && cat /sys/fs/cgroup/cpuset/cpuset.mems >"$group/cpuset.mems" \
      || { rmdir "$group"; return 1; }
    echo "$group"
  elif [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw cpuset /sys/fs/cgroup/cgroup.controllers; then
    local group="/sys/fs/cgroup/$name"
    grep -qw cpuset /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null \
      || echo +cpuset >/sys/fs/cgroup/cgroup.subtree_control 2>/dev/null || return 1
    mkdir "$group" 2>/dev/null || return 1
    echo "$cores" >"$group/cpuset.cpus" || { rmdir "$group"; return 1; }
    echo "$group"
  else
    return 1
  fi
}

if group=$(make_group); then
  # The child joins the group before it runs the command; the group goes
  # when the command has ended.
  set +e
  bash -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' on_cores "$group" "$@"
  status=$?
  set -e
  rmdir "$group" 2>/dev/null || true
  exit $status
fi
echo "on_cores: no writable cpuset cgroup; using taskset (threads may leave cores $cores)" >&2
exec taskset -c "$cores" "$@"
