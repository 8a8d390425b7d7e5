# How many CPUs the scripts use, for builds and for tests. Sourced.
#
#   cpu_count [CPU_MAX]    the CPUs this process may use: the -j of a build
#   ctest_jobs [CPU_MAX]   the -j argument for ctest, or nothing when
#                          CTEST_PARALLEL_LEVEL is set (ctest reads it itself)
#
# The CPUs are those this process may run on (nproc), fewer when the
# cgroup's CPU quota (CPU_MAX, /sys/fs/cgroup/cpu.max by default: "QUOTA
# PERIOD" or "max PERIOD") allows fewer, as in a container limited to two
# CPUs of a large machine. RESUMORA_CPU_MAX names another file than the
# cgroup's (for tests).
cpu_count() {
  local cpu_max=${1:-${RESUMORA_CPU_MAX:-/sys/fs/cgroup/cpu.max}} cpus quota period limit
  cpus=$(nproc) || cpus=1
  if read -r quota period 2>/dev/null <"$cpu_max" &&
    [[ $quota =~ ^[0-9]+$ && $period =~ ^[0-9]+$ ]] && [ "$period" -gt 0 ]; then
    limit=$(((quota + period - 1) / period))  # a part of a CPU counts as one
    [ "$limit" -lt 1 ] || [ "$limit" -ge "$cpus" ] || cpus=$limit
  fi
  echo "$cpus"
}

# Twice as many tests as CPUs: a test spends much of its time waiting on its
# Wine processes, so on a few cores the suite ends sooner that way, and on
# many it ends no later.
ctest_jobs() {
  local cpus
  [ -z "${CTEST_PARALLEL_LEVEL:-}" ] || return 0
  cpus=$(cpu_count "$@")
  echo "-j$((cpus * 2))"
}
