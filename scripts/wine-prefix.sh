#!/usr/bin/env bash
# Creates a private, headless Wine prefix at $1 once: no Mono or Gecko prompts,
# the null graphics driver, and no debugger on a crash (the process just ends).
# $2, when given: the screen's DPI in that prefix (Wine reads it from LogPixels).
set -euo pipefail
prefix=$1
dpi=${2:-}
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.ready" ] && [ -f "$prefix/.fonts" ] && { [ -z "$dpi" ] || [ -f "$prefix/.dpi$dpi" ]; }; then exit 0; fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY
if [ ! -f "$prefix/.ready" ]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d none /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.ready"
fi
# This Wine does not look in /usr/share/wine/fonts by itself: without the copy
# the dialog would be drawn in a substitute for Tahoma.
mkdir -p "$prefix/drive_c/windows/Fonts"
cp -f /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
touch "$prefix/.fonts"
if [ -n "$dpi" ] && [ ! -f "$prefix/.dpi$dpi" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.dpi$dpi"
fi
