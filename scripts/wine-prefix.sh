#!/usr/bin/env bash
# Prepares a headless Wine prefix at $1 once, under a lock: no Mono or Gecko
# prompts, the null graphics driver, no debugger on a crash (the process just
# ends), and Wine's own fonts. wine-run.sh runs every program in a copy of it.
# usage: wine-prefix.sh DIR [win32|win64]
# The architecture is always named, win32 unless asked otherwise: where
# 64-bit Wine is installed, a prefix made without WINEARCH would be 64-bit.
# win64 runs 32- and 64-bit programs side by side (the kit's 64-bit example
# under the 32-bit simulator).
set -euo pipefail
prefix=$1
arch=${2:-win32}
case $arch in
  win32|win64) ;;
  *) echo "usage: $0 DIR [win32|win64]" >&2; exit 2 ;;
esac
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.ready" ] && [ -f "$prefix/.fonts" ]; then exit 0; fi
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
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
