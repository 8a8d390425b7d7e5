#!/usr/bin/env bash
# A program that faults fails its wine-run.sh run, whatever its exit code:
# each way of faulting, and one run without a fault that passes.
# usage: wine-run-faults-test.sh WINEPREFIX CRASH_PROBE.exe
set -uo pipefail
prefix=$1 probe=$2
run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh

# how | exit code (0, or "fails": any other) | what wine-run.sh must say ("-": nothing)
cases="
none               | 0     | -
overflow           | fails | a thread overflowed its stack
overflow-in-thread | fails | a thread overflowed its stack
null-write         | fails | an exception was not handled
window-procedure   | fails | an exception was swallowed inside a window procedure
abort              | fails | -
uncaught           | fails | -
"
failures=0
while IFS='|' read -r how expected message; do
  how=$(echo "$how" | xargs) expected=$(echo "$expected" | xargs) message=$(echo "$message" | sed 's/^ *//; s/ *$//')
  [ -n "$how" ] || continue
  # WINEDEBUG as a caller might set it, without the channels of the reports.
  output=$(WINEDEBUG=-all "$run" --prefix "$prefix" "$probe" "$how" 2>&1)
  status=$?
  ok=1
  case $expected in
    0) [ $status -eq 0 ] || ok= ;;
    fails) [ $status -ne 0 ] || ok= ;;
  esac
  [ "$message" = - ] || grep -qF -- "wine-run: $message" <<< "$output" || ok=
  if [ -n "$ok" ]; then
    echo "ok   $how: exit $status${message/#-/}"
  else
    echo "FAIL $how: exit $status (expected $expected, saying: $message), said:"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
done <<< "$cases"
[ $failures -eq 0 ]
