#!/usr/bin/env bash
# ctest_jobs (scripts/lib/parallel.sh), the number of tests scripts/test.sh
# runs at once: two per CPU, the CPUs bounded by the cgroup's quota, and no
# choice of its own when CTEST_PARALLEL_LEVEL is set. Then resumora_build
# (scripts/lib/build.sh), against a stand-in for cmake: the build on as
# many CPUs as cpu_count gives, and no build after a failed configure.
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

# The stand-in cmake logs its arguments, one call a line; CONFIGURE_FAILS=1
# makes the configure step fail.
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_LOG"
[ "$1" != -S ] || [ -z "${CONFIGURE_FAILS:-}" ]
STANDIN
chmod +x "$work/bin/cmake"
# A quota of two CPUs: more than one, and fewer than any machine that runs
# this has (nproc would not do).
echo "200000 100000" >"$work/cpu.max"
build() {  # build [ENV...]: resumora_build SRC OUT -DX=1 -- --target T; the log
  rm -f "$work/cmake.log"
  # Not under set -e, which would hide a missing check of the configure
  # step; demo.sh calls it where set -e does not act.
  env PATH="$work/bin:$PATH" CMAKE_LOG="$work/cmake.log" RESUMORA_CPU_MAX="$work/cpu.max" "$@" \
    bash -c '. "$1"; resumora_build SRC OUT -DX=1 -- --target T' - "$root/scripts/lib/build.sh" >/dev/null 2>&1
  local rc=$?
  cat "$work/cmake.log" 2>/dev/null
  return $rc
}
jobs=$((cpus < 2 ? cpus : 2))
want="-S SRC -B OUT -DCMAKE_TOOLCHAIN_FILE=SRC/cmake/toolchain-mingw-i686.cmake -DX=1
--build OUT -j$jobs --target T"
if got=$(build) && [ "$got" = "$want" ]; then
  echo "ok: resumora_build configures, then builds on $jobs CPUs"
else
  echo "FAILED: resumora_build called cmake as:"; echo "$got"; echo "not as:"; echo "$want"
  failed=1
fi
if ! got=$(build CONFIGURE_FAILS=1) && [ "$got" = "${want%%$'\n'*}" ]; then
  echo "ok: a failed configure fails it, and nothing is built"
else
  echo "FAILED: after a failed configure: \"$got\""
  failed=1
fi
exit $failed
