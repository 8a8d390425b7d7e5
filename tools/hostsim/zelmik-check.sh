#!/usr/bin/env bash
# zelmik-check.sh PLUGIN.exe [--name NAME] [--strict] [--timeout MS] [--verbose]
#
# Runs `zelmik-hostsim.exe --check` under Wine (the options in any order).
# Wine reports a fault that it swallows inside a window procedure ("ignoring
# exception", with WINEDEBUG=err+seh), and prints what a program gives
# OutputDebugStringA (with warn+debugstr), on the Unix standard error of the
# Wine process, where no Windows program can see it. This script collects
# that output in a file and hands the file to the check, which then fails a
# plugin whose window faults and one whose connector reported a misuse
# ("Zelmik: ..." lines). Wine's standard error is printed after the verdicts.
#
# It runs the check with wine in your WINEPREFIX (or ~/.wine) wherever Wine
# can make windows there: with a display, or in a prefix that names Wine's
# null graphics driver. Without a display (DISPLAY empty) in a prefix that
# does not, it runs the check through zelmik-wine.sh, beside it, in that
# script's own prefix with the null driver (ZELMIK_WINEPREFIX), and says so,
# naming both prefixes. It leaves yours as it is: a prefix made headless
# shows no window of any program run in it later. With
# ZELMIK_WINEPREFIX=$WINEPREFIX, zelmik-wine.sh makes your prefix headless
# and the check runs there. It runs the check under zelmik-wine.sh as well
# when the simulator cannot make its window in your prefix.
#
# ZELMIK_WINE: the command that runs a Windows program, instead of that choice
#              ("wine", "zelmik-wine.sh"; the tests use "scripts/wine-run.sh
#              --prefix DIR"). WINEDEBUG is honoured; err+seh and
#              warn+debugstr are added to it.
# ZELMIK_HOSTSIM: the simulator (default: zelmik-hostsim.exe beside this script).
set -uo pipefail
case "${1:-}" in
  ''|-h|--help)
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" >&2
    exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
simulator=${ZELMIK_HOSTSIM:-$here/zelmik-hostsim.exe}
for channel in err+seh warn+debugstr; do
  case ",${WINEDEBUG:-}," in
    *",$channel,"*) ;;
    ,,) export WINEDEBUG=-all,$channel ;;
    *) export WINEDEBUG=$WINEDEBUG,$channel ;;
  esac
done

# A prefix that names the null graphics driver makes windows without a display.
null_driver() {
  local reg=${WINEPREFIX:-$HOME/.wine}/user.reg
  [ -f "$reg" ] && awk '/^\[/ { drivers = index($0, "[Software\\\\Wine\\\\Drivers]") == 1 }
                       drivers && tolower($0) ~ /^"graphics"="null"/ { found = 1 }
                       END { exit !found }' "$reg"
}
helper=("$here/zelmik-wine.sh")
# Says where a run under zelmik-wine.sh goes, and why not in the user's prefix.
helper_prefix() {
  echo "zelmik-check: in zelmik-wine.sh's own prefix, $("${helper[@]}" --which-prefix), with Wine's null graphics" \
       "driver; ${WINEPREFIX:-$HOME/.wine} is left as it is (ZELMIK_WINEPREFIX=\$WINEPREFIX runs there and makes it headless)" >&2
}
if [ -n "${ZELMIK_WINE:-}" ]; then
  read -r -a run <<<"$ZELMIK_WINE"
elif [ -z "${DISPLAY:-}" ] && ! null_driver; then
  echo "zelmik-check: no display (DISPLAY is empty), and ${WINEPREFIX:-$HOME/.wine} does not name Wine's null" \
       "graphics driver: the check runs under zelmik-wine.sh" >&2
  helper_prefix
  run=("${helper[@]}")
else
  run=(wine)
fi

log=$(mktemp "${TMPDIR:-/tmp}/zelmik-check.XXXXXX")
trap 'rm -f "$log"' EXIT
check() {
  : >"$log"
  # Straight into the file, so that the check reads each report as soon as Wine writes it.
  "$@" "$simulator" --check "${args[@]}" --fault-log "$log" 2>>"$log"
}
args=("$@")
check "${run[@]}"
rc=$?
# The simulator could not make its window in that prefix: it says why, and
# the check runs once more where it can.
if [ $rc -eq 2 ] && [ "${run[*]}" != "${helper[*]}" ] && [ -z "${ZELMIK_WINE:-}" ] &&
   grep -q '^zelmik-hostsim: cannot create the host window' "$log"; then
  grep '^zelmik-hostsim: ' "$log" >&2
  echo "zelmik-check: running it again under zelmik-wine.sh" >&2
  helper_prefix
  check "${helper[@]}"
  rc=$?
fi
# The check's own marks are of no interest to anyone.
if grep -qv '^zelmik-hostsim: mark ' "$log"; then
  echo "--- Wine's standard error during the check:" >&2
  grep -v '^zelmik-hostsim: mark ' "$log" >&2
fi
exit $rc
