#!/usr/bin/env bash
# A picture of the desktop selection dialog as a user sees it: runs
# Resumora.exe under Xvfb with Wine's X11 driver in a Wine virtual desktop,
# against the small test host with four named desktops and desktop 2 chosen,
# opens the dialog and saves build/resumora-dialog.png, then once more with
# its list dropped down: build/resumora-dialog-list.png.
# Usage: scripts/screenshot.sh                  (build first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
for exe in Resumora.exe resumora_tinyhost.exe; do
  [ -f "$build/bin/$exe" ] || { echo "screenshot: $build/bin/$exe is missing; build first" >&2; exit 2; }
done
command -v Xvfb >/dev/null && command -v import >/dev/null ||
  { echo "screenshot: needs Xvfb and imagemagick's import" >&2; exit 2; }

# A prefix of its own: the test prefix uses the null driver.
export WINEPREFIX=$build/shotprefix
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
if [ ! -f "$WINEPREFIX/.ready" ]; then
  (unset DISPLAY; wineboot -i >/dev/null 2>&1)
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d none /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.ready"
fi
# Wine's own fonts from Debian's fonts-wine (Tahoma for the dialog, Marlett
# for the caption buttons): this Wine build does not find them by itself.
for font in /usr/share/wine/fonts/*.ttf; do
  [ -f "$font" ] && cp -f "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

n=$((90 + RANDOM % 400))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  WINEPREFIX=$build/shotprefix wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

plugin=$(winepath -w "$build/bin/Resumora.exe" 2>/dev/null)
# shot OUTPUT [HOST OPTIONS...]: one run of host and plugin, one picture.
shot() {
  local out=$1 log=$build/screenshot-host.log
  shift
  rm -f "$log"
  wine explorer /desktop=shot,640x480 "$build/bin/resumora_tinyhost.exe" \
    --names "Work,Mail,Music,Games" --option 2 --configure "$@" --plugin "$plugin" >"$log" 2>&1 &
  # Until the dialog is up (the host prints its configure command first).
  for _ in $(seq 200); do grep -q 'NTF_CONFIGURE' "$log" 2>/dev/null && break; sleep 0.1; done
  sleep 3
  import -window root -display "$display" "$out"
  echo "screenshot: $out"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
shot "$build/resumora-dialog.png"
shot "$build/resumora-dialog-list.png" --open-list
