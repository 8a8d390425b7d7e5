#!/usr/bin/env bash
# The benchmarks, from a fresh Debian 12 machine: installs what is missing,
# builds as the test command does, prepares the build's private Wine prefix
# with a persistent wineserver, and prints, for as many rounds as asked, the
# plugin, the host link alone (LinkProbe), the same on zelmik.dll's C
# interface (CProbe, also against LinkProbe) and the baseline that waits on
# the host's process (BaseWait) against the bare baseline, all measured in
# one interleaved run beside a second baseline whose ratios are that round's
# noise floor. --decompose adds the steps between the baseline
# and the host link: the baseline entered through the C runtime (BaselineCrt),
# and the baseline that builds the dialog at start. --trace runs one short
# round under a wineserver that logs every request (wineserver -d1) and
# prints, for each program, the requests it made for one warm notification,
# one warm unlock and its shutdown: counts that the machine's load cannot
# move. --cpus LIST runs the Wine session (its server, the bench host and
# every program) on those CPUs only, as taskset -c LIST would: on one CPU
# every instruction of a program's path lies inside its round trip, and
# where the scheduler puts each program no longer moves its figures.
# Usage: scripts/bench.sh [--rounds N] [--decompose] [--trace] [--cpus LIST] [zelmik_bench options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
rounds=2
decompose=
trace=
cpus=
while [ $# -gt 0 ]; do
  case $1 in
    --rounds)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--rounds N] [--decompose] [zelmik_bench options...]" >&2; exit 2; }
      rounds=$2; shift 2 ;;
    --decompose) decompose=1; shift ;;
    --trace) trace=1; shift ;;
    --cpus) cpus=$2; shift 2 ;;
    *) break ;;
  esac
done

"$root/scripts/install-deps.sh"
. "$root/scripts/lib/build.sh"
resumora_build "$root" "$build" >/dev/null

# Built on every CPU; from here on this shell and all it starts run on the
# chosen ones.
[ -z "$cpus" ] || taskset -pc "$cpus" $$ >/dev/null
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY
"$root/scripts/wine-prefix.sh" "$build/wineprefix"
# A Wine session of its own, as every test has: nothing the benchmark does
# reaches the template that the tests copy, and a test run beside it cannot
# meet its host. Its wineserver stays for the whole run (without one each
# process start would pay for a new server), and Wine's own services start
# now, not inside the first measurement.
. "$root/scripts/lib/wine-session.sh"
session=$(wine_session_new "$build/wineprefix") || { echo "bench: cannot copy $build/wineprefix" >&2; exit 1; }
trap 'wine_session_end "$session"' EXIT
export WINEPREFIX=$session
if [ -n "$trace" ]; then
  # The session's server, in the foreground of a background job, so that
  # its log of every request lands in a file of the session's.
  WINEDEBUG=-all wineserver -f -d1 -p10 2>"$session/requests.log" &
  sleep 1
  WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1 || true
else
  wine_session_start "$session" || { echo "bench: no wineserver for $session" >&2; exit 1; }
fi

# The bench is a Windows program: hand it Windows paths (Z: is /).
win() { local p=$1; echo "Z:${p//\//\\}"; }
bin=$build/bin
plugin=$bin/Resumora.exe
echo "machine: $(nproc --all) CPUs${cpus:+ (the bench on CPUs $cpus)}, $(uname -r), $(wine --version), load $(cut -d' ' -f1-3 /proc/loadavg)"
# Everything that a round measures beside the plugin, with its own name:
# the host link alone, and the baseline that also waits on the host's
# process beside its queue, as the plugin must to see the host die (what
# that wait costs the platform itself, with no plugin code in it).
others=(--plugin "$(win "$bin/LinkProbe.exe")" --name LinkProbe --plugin-args LinkProbe --no-dialog)
others+=(--plugin "$(win "$bin/Baseline.exe")" --name BaseWait --plugin-args "BaseWait waitloop" --no-dialog)
# LinkProbe's job on zelmik.dll's C interface, also judged against LinkProbe.
others+=(--plugin "$(win "$build/bench-capi/CProbe.exe")" --name CProbe --plugin-args CProbe --no-dialog --against LinkProbe)
if [ -n "$decompose" ]; then
  others+=(--plugin "$(win "$bin/BaselineCrt.exe")" --name BaseCrt --plugin-args BaseCrt --no-dialog)
  others+=(--plugin "$(win "$bin/Baseline.exe")" --name Dialog --plugin-args "Dialog dialog" --no-dialog)
fi
if [ -n "$trace" ]; then
  # One start of each program and a handful of messages: enough for one warm
  # message of each kind (two warm-up blocks first) and one shutdown.
  wine "$bin/zelmik_bench.exe" --plugin "$(win "$plugin")" --no-dialog "${others[@]}" --show-threads \
    --starts 1 --cold-starts 1 --cold-messages 2 --iterations 2 --block 1 --tasks 0 --idle-seconds 0 "$@" \
    >"$session/bench.txt" || { cat "$session/bench.txt"; exit 1; }
  wineserver -k  # this session's own server: its log is complete once it has ended
  wait
  log=$session/requests.log
  while read -r _ tid label; do
    echo "$label"
    for what in "notification 0000076f" "unlock 000002b1" "shutdown 00000770"; do
      set -- $what
      printf '  %-13s ' "$1"
      awk -v tid="$tid" -v msg="$2" -v death="$([ "$1" = shutdown ] && echo 1)" \
        -f "$root/bench/trace/requests.awk" "$log" "$log" || true
    done
  done < <(grep '^thread ' "$session/bench.txt")
  exit 0
fi

status=0
for round in $(seq 1 "$rounds"); do
  echo
  echo "---- round $round of $rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
  wine "$bin/zelmik_bench.exe" --plugin "$(win "$plugin")" "${others[@]}" "$@" || status=1
done
exit $status
