#!/usr/bin/env bash
# zelmik-check.sh PLUGIN.exe [--name NAME] [--strict] [--timeout MS] [--verbose]
#
# Runs `zelmik-hostsim.exe --check` under Wine. Wine reports a fault that it
# swallows inside a window procedure ("ignoring exception", with
# WINEDEBUG=err+seh) on the Unix standard error of the Wine process, where
# no Windows program can see it; this script collects that report in a file
# and hands the file to the check, which then fails a plugin whose window
# faults. Wine's standard error is printed after the verdicts.
#
# ZELMIK_WINE: the command that runs a Windows program (default "wine"; the
#              tests use "scripts/wine-run.sh --prefix DIR"). WINEPREFIX and
#              WINEDEBUG are honoured; err+seh is added to WINEDEBUG.
# ZELMIK_HOSTSIM: the simulator (default: zelmik-hostsim.exe beside this script).
set -uo pipefail
case "${1:-}" in
  ''|-h|--help)
    sed -n '2,14s/^# \{0,1\}//p' "$0" >&2
    exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
simulator=${ZELMIK_HOSTSIM:-$here/zelmik-hostsim.exe}
case "${WINEDEBUG:-}" in
  '') export WINEDEBUG=-all,err+seh ;;
  *seh*) ;;
  *) export WINEDEBUG=$WINEDEBUG,err+seh ;;
esac
log=$(mktemp "${TMPDIR:-/tmp}/zelmik-check.XXXXXX")
trap 'rm -f "$log"' EXIT
# Straight into the file, so that the check reads each report as soon as Wine writes it.
${ZELMIK_WINE:-wine} "$simulator" --check "$@" --fault-log "$log" 2>>"$log"
rc=$?
if [ -s "$log" ]; then
  echo "--- Wine's standard error during the check:" >&2
  cat "$log" >&2
fi
exit $rc
