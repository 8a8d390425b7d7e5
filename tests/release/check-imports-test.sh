#!/usr/bin/env bash
# scripts/check-imports.sh against programs built to fail it, and ones that
# pass (32- and 64-bit, programs and DLLs): each case must end with the exit
# code and the reason it names. Then its list of imports, which must name
# only real functions, and a fixture for each function that the plugin looks
# up at run time because Windows 7 lacks it (a name of the list with a later
# Windows, or of a DLL that Windows 7 lacks whole, quoted in the plugin's
# sources).
# usage: check-imports-test.sh CHECK_IMPORTS FIXTURE_DIR PLUGIN_SOURCES
set -uo pipefail
check=$1 fixtures=$2 plugin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "not a program" > "$work/notes.exe"
# 64-bit programs and a DLL of each kind, from the same sources as the 32-bit fixtures.
sources=$(dirname "$0")/fixtures
build64() {  # build64 OUTPUT [COMPILER ARGUMENTS...]
  x86_64-w64-mingw32-gcc-posix -o "$work/$1" "${@:2}" 2>"$work/$1.log" || { echo "FAIL building $1:"; cat "$work/$1.log"; exit 1; }
}
build64 system_only64.exe "$sources/ImportFixture.c"
build64 GetDpiForWindow64.exe -DFIXTURE_GetDpiForWindow "$sources/ImportFixture.c" -luser32
build64 foreign64.dll -shared "$sources/ForeignLib.c"

# program | exit code | what the message must say
cases="
$fixtures/imports_system_only.exe    | 0 | imports ok: 1 programs
$work/missing.exe                    | 1 | missing.exe: no such file
$work/notes.exe                      | 1 | cannot read it
$fixtures/imports_no_imports.exe     | 1 | no import table found
$fixtures/imports_foreign_dll.exe    | 1 | imports imports_fixture_foreign.dll, which is not a Windows system DLL
$fixtures/imports_GetDpiForWindow.exe | 1 | imports GetDpiForWindow from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_AdjustWindowRectExForDpi.exe | 1 | imports AdjustWindowRectExForDpi from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_GetSystemMetricsForDpi.exe | 1 | imports GetSystemMetricsForDpi from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_EnableNonClientDpiScaling.exe | 1 | imports EnableNonClientDpiScaling from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_GetThreadDpiAwarenessContext.exe | 1 | imports GetThreadDpiAwarenessContext from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_AreDpiAwarenessContextsEqual.exe | 1 | imports AreDpiAwarenessContextsEqual from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$fixtures/imports_GetDpiForMonitor.exe | 1 | imports shcore.dll, which Windows 7 lacks (Windows 8.1 and later)
$fixtures/imports_AddDllDirectory.exe | 1 | imports AddDllDirectory from kernel32.dll, which Windows 7 lacks (Windows 8 and later)
$fixtures/imports_CreatePseudoConsole.exe | 1 | imports CreatePseudoConsole from kernel32.dll, which the list does not have
$fixtures/imports_InitCommonControlsEx.exe | 1 | imports from comctl32.dll, whose version 6 its own manifest does not ask for
$fixtures/imports_comctl32_version6.exe | 0 | imports ok: 1 programs
$fixtures/imports_fixture_foreign.dll | 0 | imports ok: 1 programs
$work/system_only64.exe              | 0 | imports ok: 1 programs
$work/GetDpiForWindow64.exe          | 1 | imports GetDpiForWindow from user32.dll, which Windows 7 lacks (Windows 10 version 1607 and later)
$work/foreign64.dll                  | 0 | imports ok: 1 programs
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

# The list: every row real as it is; a misspelt function, or a DLL that
# MinGW-w64 does not know, fails the list's check with the row named.
table_case() {  # table_case WHAT EXPECTED-STATUS MESSAGE SCRIPT
  local output status
  output=$(bash "$4" --check-table 2>&1)
  status=$?
  if [ "$status" != "$2" ] || ! grep -qF -- "$3" <<< "$output"; then
    echo "FAIL table, $1: exit $status (expected $2), said:"
    echo "$output" | sed 's/^/    /'
    echo "    expected: $3"
    failures=$((failures + 1))
  else
    echo "ok   table, $1: exit $status, $3"
  fi
}
table_case "as it is" 0 "list ok:" "$check"
sed 's/^\(user32.dll  *\)GetSystemMetricsForDpi /\1GetSystemMetricForDpi  /' "$check" > "$work/typo.sh"
table_case "a misspelt function" 1 "names GetSystemMetricForDpi of user32.dll, which" "$work/typo.sh"
sed 's/^shcore.dll  /shcorx.dll  /' "$check" > "$work/no-dll.sh"
table_case "an unknown DLL" 1 "names shcorx.dll, for which MinGW-w64 has no import library" "$work/no-dll.sh"

# What the plugin looks up at run time: every quoted name in its sources
# that the table names, or that a DLL the table names whole exports.
table=$(awk '/^imports=/ { on = 1; next } on && /^'"'"'$/ { exit } on && NF == 3 && $3 != "7" { print $1, $2 }' "$check")
lacking=$(echo "$table" | awk '$2 != "*" { print $2 }')
for dll in $(echo "$table" | awk '$2 == "*" { print $1 }'); do
  library=$(i686-w64-mingw32-gcc-posix -print-file-name="lib${dll%.dll}.a")
  lacking+=$'\n'$(i686-w64-mingw32-nm -g "$library" 2>/dev/null |
    awk 'NF >= 2 && $(NF-1) == "I" && $NF ~ /^__imp__/ { name = substr($NF, 8); sub(/@[0-9]+$/, "", name); print name }')
done
looked_up=$(grep -rhoE '"[A-Za-z][A-Za-z0-9]+"' --include='*.cpp' --include='*.h' "$plugin" | tr -d '"' | sort -u |
  grep -xF -f <(echo "$lacking" | sed '/^$/d'))
if [ -z "$looked_up" ]; then
  echo "FAIL the plugin's sources look up no function that Windows 7 lacks: the scan is broken"
  failures=$((failures + 1))
fi
for function in $looked_up; do
  if [ -f "$fixtures/imports_$function.exe" ]; then
    echo "ok   $function, which the plugin looks up at run time, has a fixture"
  else
    echo "FAIL $function, which the plugin looks up at run time, has no fixture imports_$function (tests/release/CMakeLists.txt)"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ]
