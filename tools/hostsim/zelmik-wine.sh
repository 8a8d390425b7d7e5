#!/usr/bin/env bash
# zelmik-wine.sh PROGRAM [ARGS...]
# zelmik-wine.sh --which-prefix     prints the prefix it runs programs in
#
# Runs a Windows program under Wine without a display: with Wine's null
# graphics driver (windows exist, nothing is drawn), in a Wine prefix of its
# own that is made on first use (that takes a minute) and kept. No debugger
# is started when a program crashes: it just ends. zelmik-check.sh uses it by
# itself where there is no display; the simulator runs under it as well:
#
#   zelmik-wine.sh zelmik-hostsim.exe --script session.hsim --plugin MyPlugin.exe
#
# ZELMIK_WINEPREFIX: the prefix (default ${XDG_CACHE_HOME:-~/.cache}/zelmik-kit/wineprefix);
# a prefix that exists already gets the null driver on first use, and keeps it.
# WINEDEBUG is honoured; DISPLAY is not passed on.
set -euo pipefail
case "${1:-}" in
  ''|-h|--help)
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" >&2
    exit 2 ;;
esac
prefix=${ZELMIK_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zelmik-kit/wineprefix}
if [ "$1" = --which-prefix ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$(dirname "$prefix")"
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$prefix
{
  # One maker at a time; later runs only read the mark.
  flock 9
  if [ ! -f "$prefix/.zelmik-null-driver" ]; then
    echo "zelmik-wine: making a Wine prefix with the null graphics driver in $prefix" >&2
    WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' wineboot -i >/dev/null 2>&1
    WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    WINEDEBUG=-all wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d none /f >/dev/null 2>&1
    WINEDEBUG=-all wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.zelmik-null-driver"
  fi
} 9>"$prefix.lock"
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
