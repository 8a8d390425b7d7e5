#!/usr/bin/env bash
# ctest_jobs (scripts/lib/parallel.sh), the number of tests scripts/test.sh
# runs at once: two per CPU, the CPUs bounded by the cgroup's quota, and no
# choice of its own when CTEST_PARALLEL_LEVEL is set.
# usage: parallel-test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpus=$(nproc)

failed=0
# NAME | cpu.max (- no such file) | CTEST_PARALLEL_LEVEL | CPUS (all: nproc; -: no -j)
cases=(
  "no quota file|-||all"
  "no quota|max 100000||all"
  "a quota of two CPUs|200000 100000||2"
  "a part of a CPU counts as one|150000 100000||2"
  "a tenth of a CPU is one|10000 100000||1"
  "a quota above the CPUs|100000000 100000||all"
  "an unreadable quota|abc def||all"
  "a period of 0|100000 0||all"
  "CTEST_PARALLEL_LEVEL set|200000 100000|3|-"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name cpu_max level want <<<"$c"
  file=$work/cpu.max
  rm -f "$file"
  [ "$cpu_max" = - ] || echo "$cpu_max" >"$file"
  case $want in
    all) want=-j$((cpus * 2)) ;;
    -) want= ;;
    *) want=-j$(((want < cpus ? want : cpus) * 2)) ;;
  esac
  # Under set -e, as test.sh sources it: the choice never fails its caller.
  got=$(env -u CTEST_PARALLEL_LEVEL ${level:+CTEST_PARALLEL_LEVEL=$level} \
        bash -c 'set -euo pipefail; . "$1"; ctest_jobs "$2"' - "$root/scripts/lib/parallel.sh" "$file")
  rc=$?
  if [ $rc -eq 0 ] && [ "$got" = "$want" ]; then
    echo "ok: $name: \"$got\""
  else
    echo "FAILED: $name: \"$got\" (exit code $rc), not \"$want\""
    failed=1
  fi
done
exit $failed
