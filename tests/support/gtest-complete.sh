#!/usr/bin/env bash
# Runs a GoogleTest program and passes only if it proves that it ran to its
# end: an exit code of 0 and a complete XML report, which GoogleTest writes
# after the last test, listing at least one test and every test it lists
# passed (or skipped). A program that crashes, or that a fault ends early
# with exit code 0, writes no report; GoogleTest's "[  PASSED  ]" line is
# printed even when tests failed, so it proves nothing.
# usage: gtest-complete.sh REPORT.xml -- COMMAND [ARGS...]
# COMMAND runs a Windows program under Wine (scripts/wine-run.sh ...): the
# report's path is handed to it as a Windows path on drive Z:, which is /.
set -uo pipefail
[ $# -ge 3 ] && [ "$2" = -- ] || { echo "usage: $0 REPORT.xml -- COMMAND [ARGS...]" >&2; exit 2; }
report=$1
shift 2
mkdir -p "$(dirname "$report")" && report=$(cd "$(dirname "$report")" && pwd)/$(basename "$report") || exit 2
rm -f "$report"

"$@" "--gtest_output=xml:Z:${report//\//\\}"
rc=$?
fail() { echo "gtest-complete: $1" >&2; exit 1; }
[ $rc -eq 0 ] || fail "the program ended with exit code $rc"
[ -s "$report" ] || fail "the program wrote no report: it did not run to its end"

# GoogleTest writes one element a line: the <testsuites> line's counts, then
# a <testcase> line for each test, with a <failure> inside a failed one.
summary=$(awk '
  /<testsuites / {
    for (i = 1; i <= NF; i++) if (split($i, kv, "=") == 2) { gsub(/[">]/, "", kv[2]); total[kv[1]] = kv[2] }
    opened = 1
  }
  /<testcase / { cases++; if (/ result="skipped"/) skipped++ }
  /<failure / { failed++ }
  /<\/testsuites>/ { closed = 1 }
  END {
    if (!opened || !closed) { print "incomplete"; exit }
    printf "%d %d %d %d %d %d\n", total["tests"], total["failures"], total["errors"], cases, failed, skipped
  }' "$report")
[ "$summary" != incomplete ] || fail "the report $report is incomplete"
read -r tests failures errors cases failed skipped <<< "$summary"
[ "$tests" -gt 0 ] || fail "no test ran: the filter matches none"
[ "$failures" -eq 0 ] && [ "$errors" -eq 0 ] && [ "$failed" -eq 0 ] ||
  fail "the report counts $failures failures and $errors errors and lists $failed"
[ "$cases" -eq "$tests" ] || fail "the report counts $tests tests but lists $cases"
[ "$skipped" -eq 0 ] && skipped= || skipped=" ($skipped skipped)"
echo "gtest-complete: $tests tests ran to the end and passed$skipped"
