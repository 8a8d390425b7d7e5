#!/usr/bin/env bash
# The example plugin SwitchLog under the simulator of a kit: its script run
# with --isolated --strict, then the three lines that it must have logged
# under %LOCALAPPDATA%; its settings window while the host changes the option
# (settings-window.hsim); then the conformance check through the kit's
# zelmik-check.sh, --strict, as the guide tells an author to run it.
# usage: run-example.sh KIT_BIN PLUGIN SCRIPT WORK WINE-RUN-OPTIONS...
#   KIT_BIN  the kit's bin folder (zelmik-hostsim.exe, zelmik-check.sh)
#   WINE-RUN-OPTIONS  what scripts/wine-run.sh gets before the program
#                     (--prefix DIR, and --arch win64 for a 64-bit plugin)
set -euo pipefail
bin=$1 plugin=$2 script=$3 work=$4
shift 4
wine_run=("$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh" "$@")
mkdir -p "$work"
fail() { echo "kit: $*" >&2; exit 1; }

# One Wine session runs the simulator and then reads the log, through a
# batch file: Wine sets LOCALAPPDATA from the prefix, whatever the Unix
# environment says, so the plugin's folder is known only on the Windows side.
windows() { printf 'Z:%s' "${1//\//\\}"; }
log='%LOCALAPPDATA%\SwitchLog\switches.log'
printf '%s\r\n' \
  '@echo off' \
  "if exist \"$log\" del \"$log\"" \
  "\"$(windows "$bin/zelmik-hostsim.exe")\" --isolated --strict --script \"$(windows "$script")\" --plugin \"$(windows "$plugin")\"" \
  'if errorlevel 1 exit /b 1' \
  "if not exist \"$log\" exit /b 3" \
  'echo --- log' \
  "type \"$log\"" >"$work/run.cmd"
rc=0
"${wine_run[@]}" cmd /c "$(windows "$work/run.cmd")" | tee "$work/run.out" || rc=$?
case $rc in
  0) ;;
  3) fail "the plugin wrote no log under %LOCALAPPDATA%" ;;
  *) fail "the simulator's script failed (exit $rc)" ;;
esac

# Switched only, and nothing while option 1 was 0: the option's value reached it.
expected='switched from 1 to 3
switched from 3 to 2
switched from 1 to 4'
actual=$(sed -n '/^--- log/,$p' "$work/run.out" | tail -n +2 | tr -d '\r')
[ "$actual" = "$expected" ] || fail "the log holds
$actual
instead of
$expected"

# OK in a window that the host's new value reached while it was open.
"${wine_run[@]}" "$bin/zelmik-hostsim.exe" --isolated --strict --form-title "SwitchLog settings" \
  --script "$(dirname "$0")/settings-window.hsim" --plugin "$plugin" ||
  fail "the example's settings window wrote back a value that the host had replaced (above)"

ZELMIK_WINE="${wine_run[*]}" "$bin/zelmik-check.sh" "$plugin" --name SwitchLog --strict ||
  fail "the example does not pass zelmik-hostsim --check --strict"
