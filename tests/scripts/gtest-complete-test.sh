#!/usr/bin/env bash
# tests/support/gtest-complete.sh against stand-ins for a GoogleTest program
# (no Wine): each writes the report it is told to and ends with an exit code;
# only a complete report of passed tests with exit code 0 passes.
# usage: gtest-complete-test.sh GTEST_COMPLETE.sh
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: stand-in.sh EXIT REPORT-KIND --gtest_output=xml:Z:\path
cat > "$work/stand-in.sh" <<'STANDIN'
#!/usr/bin/env bash
code=$1 kind=$2 path=${3#--gtest_output=xml:Z:}
path=${path//\\//}
head='<?xml version="1.0" encoding="UTF-8"?>'
[ "$kind" != none ] || exit "$code"
case $kind in
  passed) printf '%s\n<testsuites tests="2" failures="0" disabled="0" errors="0" time="0.1" name="AllTests">\n  <testsuite name="S" tests="2" failures="0">\n    <testcase name="A" status="run" result="completed" time="0" classname="S" />\n    <testcase name="B" status="run" result="skipped" time="0" classname="S" />\n  </testsuite>\n</testsuites>\n' "$head" ;;
  failed) printf '%s\n<testsuites tests="1" failures="1" disabled="0" errors="0" time="0.1" name="AllTests">\n  <testsuite name="S" tests="1" failures="1">\n    <testcase name="A" status="run" result="completed" time="0" classname="S">\n      <failure message="x" type=""/>\n    </testcase>\n  </testsuite>\n</testsuites>\n' "$head" ;;
  cut) printf '%s\n<testsuites tests="2" failures="0" disabled="0" errors="0" time="0.1" name="AllTests">\n  <testsuite name="S" tests="2" failures="0">\n    <testcase name="A" status="run" result="completed" time="0" classname="S" />\n' "$head" ;;
  short) printf '%s\n<testsuites tests="3" failures="0" disabled="0" errors="0" time="0.1" name="AllTests">\n  <testsuite name="S" tests="3" failures="0">\n    <testcase name="A" status="run" result="completed" time="0" classname="S" />\n  </testsuite>\n</testsuites>\n' "$head" ;;
  empty) printf '%s\n<testsuites tests="0" failures="0" disabled="0" errors="0" time="0" name="AllTests">\n</testsuites>\n' "$head" ;;
esac > "$path"
exit "$code"
STANDIN
chmod +x "$work/stand-in.sh"

# exit code | report | passes (0) or fails (1) | what it must say
cases="
0 | passed | 0 | 2 tests ran to the end and passed (1 skipped)
1 | passed | 1 | ended with exit code 1
139 | none | 1 | ended with exit code 139
0 | none   | 1 | wrote no report
0 | cut    | 1 | is incomplete
0 | failed | 1 | counts 1 failures
0 | short  | 1 | counts 3 tests but lists 1
0 | empty  | 1 | no test ran
"
failures=0
while IFS='|' read -r code kind expected message; do
  code=$(echo "$code" | xargs) kind=$(echo "$kind" | xargs) expected=$(echo "$expected" | xargs)
  message=$(echo "$message" | sed 's/^ *//; s/ *$//')
  [ -n "$code" ] || continue
  report=$work/reports/$kind-$code.xml
  # A report left by an earlier run proves nothing about this one.
  mkdir -p "$work/reports" && printf '<testsuites tests="1">\n<testcase />\n</testsuites>\n' > "$report"
  output=$(bash "$check" "$report" -- "$work/stand-in.sh" "$code" "$kind" 2>&1)
  status=$?
  if [ "$status" != "$expected" ] || ! grep -qF -- "$message" <<< "$output"; then
    echo "FAIL exit $code, report $kind: status $status (expected $expected), said: $output"
    echo "     expected: $message"
    failures=$((failures + 1))
  else
    echo "ok   exit $code, report $kind: status $status, $message"
  fi
done <<< "$cases"
[ $failures -eq 0 ]
