#!/usr/bin/env bash
# The benchmarks, from a fresh Debian 12 machine: installs what is missing,
# builds as the test command does, prepares the build's private Wine prefix
# with a persistent wineserver, and prints, for as many rounds as asked, the
# plugin, the host link alone (LinkProbe) and the baseline that waits on the
# host's process (BaseWait) against the bare baseline, all
# measured in one interleaved run beside a second baseline whose ratios are
# that round's noise floor. --decompose adds the steps between the baseline
# and the host link: the baseline entered through the C runtime (BaselineCrt),
# and the baseline that builds the dialog at start.
# Usage: scripts/bench.sh [--rounds N] [--decompose] [zelmik_bench options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
rounds=2
decompose=
while [ $# -gt 0 ]; do
  case $1 in
    --rounds)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--rounds N] [--decompose] [zelmik_bench options...]" >&2; exit 2; }
      rounds=$2; shift 2 ;;
    --decompose) decompose=1; shift ;;
    *) break ;;
  esac
done

"$root/scripts/install-deps.sh"
. "$root/scripts/lib/build.sh"
resumora_build "$root" "$build" >/dev/null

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
wine_session_start "$session" || { echo "bench: no wineserver for $session" >&2; exit 1; }

# The bench is a Windows program: hand it Windows paths (Z: is /).
win() { local p=$1; echo "Z:${p//\//\\}"; }
bin=$build/bin
plugin=$bin/Resumora.exe
echo "machine: $(nproc) CPUs, $(uname -r), $(wine --version), load $(cut -d' ' -f1-3 /proc/loadavg)"
# Everything that a round measures beside the plugin, with its own name:
# the host link alone, and the baseline that also waits on the host's
# process beside its queue, as the plugin must to see the host die (what
# that wait costs the platform itself, with no plugin code in it).
others=(--plugin "$(win "$bin/LinkProbe.exe")" --name LinkProbe --plugin-args LinkProbe --no-dialog)
others+=(--plugin "$(win "$bin/Baseline.exe")" --name BaseWait --plugin-args "BaseWait waitloop" --no-dialog)
if [ -n "$decompose" ]; then
  others+=(--plugin "$(win "$bin/BaselineCrt.exe")" --name BaseCrt --plugin-args BaseCrt --no-dialog)
  others+=(--plugin "$(win "$bin/Baseline.exe")" --name Dialog --plugin-args "Dialog dialog" --no-dialog)
fi
status=0
for round in $(seq 1 "$rounds"); do
  echo
  echo "---- round $round of $rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
  wine "$bin/zelmik_bench.exe" --plugin "$(win "$plugin")" "${others[@]}" "$@" || status=1
done
exit $status
