#!/usr/bin/env bash
# Pictures of the desktop selection dialog as a user sees it: runs
# Resumora.exe under Xvfb with Wine's X11 driver in a Wine virtual desktop,
# against the small test host with four named desktops and desktop 2 chosen,
# opens the dialog and saves it, cropped to the dialog's window, at 96 and at
# 144 DPI (build/resumora-dialog-96dpi.png, build/resumora-dialog-144dpi.png),
# then once more at 96 DPI with its list dropped down
# (build/resumora-dialog-list-96dpi.png).
# Usage: scripts/screenshot.sh                  (build first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
for exe in Resumora.exe resumora_tinyhost.exe; do
  [ -f "$build/bin/$exe" ] || { echo "screenshot: $build/bin/$exe is missing; build first" >&2; exit 2; }
done
command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null && command -v import >/dev/null && command -v convert >/dev/null ||
  { echo "screenshot: needs Xvfb, xdpyinfo (x11-utils) and imagemagick's import and convert" >&2; exit 2; }

# Prefixes of their own, one per DPI: the test prefix uses the null driver.
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
# prepare DPI: makes $build/shotprefix-dpiDPI once.
prepare() (
  export WINEPREFIX=$build/shotprefix-dpi$1
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    (unset DISPLAY; wineboot -i >/dev/null 2>&1)
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d none /f >/dev/null 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ready"
  fi
  # Wine's own fonts from Debian's fonts-wine (Tahoma for the dialog, Marlett
  # for the caption buttons): this Wine build does not find them by itself.
  for font in /usr/share/wine/fonts/*.ttf; do
    if [ -f "$font" ]; then cp -f "$font" "$WINEPREFIX/drive_c/windows/Fonts/"; fi
  done
)
for dpi in 96 144; do prepare $dpi; done

n=$((90 + RANDOM % 400))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=:$n
xvfb_log=$build/screenshot-xvfb.log
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$xvfb_log" 2>&1 &
xvfb=$!
cleanup() {
  for dpi in 96 144; do WINEPREFIX=$build/shotprefix-dpi$dpi wineserver -k 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
# Until the server answers; stop if it has ended (its display taken, say).
xvfb_up=
for _ in $(seq 300); do  # a guard, not a measure
  kill -0 "$xvfb" 2>/dev/null ||
    { echo "screenshot: Xvfb ended without serving $display; its output is in $xvfb_log" >&2; exit 1; }
  xdpyinfo >/dev/null 2>&1 && { xvfb_up=1; break; }
  sleep 0.1
done
[ -n "$xvfb_up" ] || { echo "screenshot: Xvfb does not answer on $display; its output is in $xvfb_log" >&2; exit 1; }

# shot OUTPUT DPI [HOST OPTIONS...]: one run of host and plugin, one picture,
# cropped to the rectangle the host reports (the dialog, and its open list).
shot() {
  local out=$1 log=$build/screenshot-host.log
  export WINEPREFIX=$build/shotprefix-dpi$2
  shift 2
  local plugin
  plugin=$(winepath -w "$build/bin/Resumora.exe" 2>/dev/null)
  rm -f "$log"
  wine explorer /desktop=shot,800x600 "$build/bin/resumora_tinyhost.exe" \
    --names "Work,Mail,Music,Games" --option 2 --configure "$@" --plugin "$plugin" >"$log" 2>&1 &
  # Until the dialog is up (the host prints where it is once it shows).
  for _ in $(seq 200); do grep -q '^picture ' "$log" 2>/dev/null && break; sleep 0.1; done
  sleep 2
  local rect
  rect=$(grep -m1 '^picture ' "$log" | tr -d '\r' | cut -d' ' -f2-) || true
  import -window root -display "$display" "$out"
  if [ -n "$rect" ]; then
    # The virtual desktop's window sits at the root's origin: screen
    # coordinates are the picture's.
    read -r left top right bottom <<<"$rect"
    convert "$out" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out"
  else
    echo "screenshot: the host did not say where the dialog is; $out is the whole screen" >&2
  fi
  echo "screenshot: $out"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
shot "$build/resumora-dialog-96dpi.png" 96
shot "$build/resumora-dialog-144dpi.png" 144
shot "$build/resumora-dialog-list-96dpi.png" 96 --open-list
