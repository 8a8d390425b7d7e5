#!/usr/bin/env bash
# Fails when an executable imports any DLL that is not Windows' own: every
# program is linked statically and must run from a bare Windows.
set -euo pipefail
allowed='^(kernel32|user32|gdi32|msvcrt|advapi32|wtsapi32|shell32|comctl32|ole32|oleaut32|ntdll|psapi|ws2_32|imm32|uxtheme|version|winmm|comdlg32)\.dll$'
status=0
for exe in "$@"; do
  while read -r dll; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
      echo "$exe imports $dll, which is not a Windows system DLL" >&2
      status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
[ $status -eq 0 ] && echo "imports ok: $# executables"
exit $status
