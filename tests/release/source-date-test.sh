#!/usr/bin/env bash
# The one date of a build (cmake/SourceDateEpoch.cmake), where it comes from:
# SOURCE_DATE_EPOCH when set, else the last commit's time, else (sources
# outside git, as from an archive) a fixed date; never the clock.
# usage: source-date-test.sh SOURCE_DIR
set -uo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/unpacked/cmake"
cp "$root/cmake/SourceDateEpoch.cmake" "$work/unpacked/cmake/"
unset GIT_DIR GIT_WORK_TREE

# Outside git the sources themselves fall back to the fixed date.
commit=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || commit=1767225600
# where | SOURCE_DATE_EPOCH ("-": unset) | exit code | output
cases="
$root             | 1700000000 | 0 | 1700000000
$root             | -          | 0 | $commit
$work/unpacked    | -          | 0 | 1767225600
$work/unpacked    | 42         | 0 | 42
$root             | yesterday  | 1 | SOURCE_DATE_EPOCH must be a whole number
"
failures=0
while IFS='|' read -r dir epoch expected_status expected; do
  dir=$(echo "$dir" | xargs) epoch=$(echo "$epoch" | xargs) expected_status=$(echo "$expected_status" | xargs)
  expected=$(echo "$expected" | sed 's/^ *//; s/ *$//')
  [ -n "$dir" ] || continue
  if [ "$epoch" = - ]; then
    output=$(env -u SOURCE_DATE_EPOCH cmake -P "$dir/cmake/SourceDateEpoch.cmake" 2>&1)
  else
    output=$(SOURCE_DATE_EPOCH=$epoch cmake -P "$dir/cmake/SourceDateEpoch.cmake" 2>&1)
  fi
  status=$?
  if [ "$status" = "$expected_status" ] && grep -qF -- "$expected" <<< "$output" &&
     { [ "$status" != 0 ] || [ "$output" = "$expected" ]; }; then
    echo "ok   $(basename "$dir"), SOURCE_DATE_EPOCH $epoch: $expected"
  else
    echo "FAIL $(basename "$dir"), SOURCE_DATE_EPOCH $epoch: exit $status, said: $output (expected: $expected)"
    failures=$((failures + 1))
  fi
done <<< "$cases"
[ $failures -eq 0 ]
