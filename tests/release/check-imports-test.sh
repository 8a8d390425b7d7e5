#!/usr/bin/env bash
# scripts/check-imports.sh against programs built to fail it, and one that
# passes: each case must end with the exit code and the reason it names.
# usage: check-imports-test.sh CHECK_IMPORTS FIXTURE_DIR
set -uo pipefail
check=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "not a program" > "$work/notes.exe"

# program | exit code | what the message must say
cases="
$fixtures/imports_system_only.exe    | 0 | imports ok: 1 executables
$work/missing.exe                    | 1 | missing.exe: no such file
$work/notes.exe                      | 1 | cannot read it
$fixtures/imports_no_imports.exe     | 1 | no import table found
$fixtures/imports_foreign_dll.exe    | 1 | imports imports_fixture_foreign.dll, which is not a Windows system DLL
$fixtures/imports_newer_function.exe | 1 | imports GetDpiForWindow from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_newer_kernel_function.exe | 1 | imports AddDllDirectory from kernel32.dll, which Windows 7 lacks (Windows 8 and later)
$fixtures/imports_newer_dll.exe      | 1 | imports shcore.dll, which Windows 7 lacks (Windows 8.1 and later)
"
failures=0
while IFS='|' read -r program expected message; do
  program=$(echo "$program" | xargs) expected=$(echo "$expected" | xargs) message=$(echo "$message" | sed 's/^ *//; s/ *$//')
  [ -n "$program" ] || continue
  output=$(bash "$check" "$program" 2>&1)
  status=$?
  if [ "$status" != "$expected" ] || ! grep -qF -- "$message" <<< "$output"; then
    echo "FAIL $(basename "$program"): exit $status (expected $expected), said:"
    echo "$output" | sed 's/^/    /'
    echo "    expected: $message"
    failures=$((failures + 1))
  else
    echo "ok   $(basename "$program"): exit $status, $message"
  fi
done <<< "$cases"

# Several programs at once: one bad one among good ones fails the whole run.
output=$(bash "$check" "$fixtures/imports_system_only.exe" "$work/missing.exe" "$fixtures/imports_system_only.exe" 2>&1)
if [ $? -ne 1 ]; then
  echo "FAIL a missing program among good ones passed: $output"
  failures=$((failures + 1))
else
  echo "ok   a missing program among good ones fails the run"
fi
[ $failures -eq 0 ]
