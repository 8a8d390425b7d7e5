#!/usr/bin/env bash
# Runs one Windows program under Wine, headless, in a Wine session of its own:
# a private copy of the prefix DIR (prepared once by wine-prefix.sh) with its
# own wineserver, so that runs at the same time never meet (a host window
# found by title, the named reply block, a registry change). The session ends
# with the program: every process in it is ended and the copy removed.
# Usage: wine-run.sh --prefix DIR [--arch win32|win64] [--dpi N] [--one-cpu] PROGRAM [ARGS...]
# --arch: the prefix's architecture when it is made (wine-prefix.sh; win32
# unless said); a win64 session runs with a fixed address layout (below).
# --dpi N: the program sees a screen of N dots per inch.
# --one-cpu: the whole session runs on one CPU (each session another, in
# turn). For a test that is a ping-pong of messages between processes (the
# test, the wineserver, the plugin): on one CPU a hop costs no wake-up of
# another, and such a test runs several times faster.
# Fails when Wine reports a fault that the exit code would not show: an
# exception swallowed inside a window procedure (the message is answered 0
# and the program goes on), an unhandled exception, or a stack overflow
# (Wine then ends only the faulting thread, and the process may still exit 0).
# Wine's channels for these reports (err+seh, err+virtual) are always on.
set -uo pipefail
usage() { echo "usage: $0 --prefix DIR [--arch win32|win64] [--dpi N] [--one-cpu] PROGRAM [ARGS...]" >&2; exit 2; }
[ "${1:-}" = --prefix ] && [ $# -ge 2 ] || usage
template=$2; shift 2
dpi= one_cpu= arch=win32
while [ $# -gt 0 ]; do
  case $1 in
    --arch) arch=${2:-}; shift 2 || usage ;;
    --dpi)
      dpi=${2:-}; shift 2 || usage
      [[ $dpi =~ ^[1-9][0-9]*$ ]] || { echo "wine-run: --dpi takes a whole number" >&2; exit 2; } ;;
    --one-cpu) one_cpu=1; shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/wine-session.sh"

"$here/wine-prefix.sh" "$template" "$arch" || exit
session=$(wine_session_new "$template" "$dpi") || { echo "wine-run: cannot copy $template" >&2; exit 1; }
if [ -n "$one_cpu" ]; then
  # This script first: the server, Wine's services and the program inherit it.
  cpu=$(wine_session_cpu "$template") && taskset -pc "$cpu" $$ >/dev/null ||
    echo "wine-run: cannot bind the session to one CPU; it runs on all" >&2
fi
log=$(mktemp)
trap 'wine_session_end "$session"; rm -f "$log"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

export WINEPREFIX=$session
# The prefix knows its architecture; a WINEARCH of the caller's could only contradict it.
unset WINEARCH
export WINEDEBUG=${WINEDEBUG:--all},err+seh,err+virtual
export WINEDLLOVERRIDES='mscoree,mshtml='
[ -n "${RESUMORA_KEEP_DISPLAY:-}" ] || unset DISPLAY
wine_session_start "$session" || { echo "wine-run: no wineserver for $session" >&2; exit 1; }
# Debian's Wine has no preloader to keep the low addresses free, and in a
# 64-bit prefix a randomized address space now and then takes the place of
# Wine's shared user data: the 64-bit process then fails to start ("failed
# to map the shared user data", error 1359). Without randomization every run
# gets the same layout, which works.
fixed_layout=()
if [ "$arch" = win64 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi
"${fixed_layout[@]}" wine "$@" 2> >(tee "$log" >&2)
rc=$?
# End the session before waiting for tee: a process that the program left
# running in it would hold tee's input open.
wine_session_end "$session"
wait
# What Wine writes when a fault passes the exit code by | what it means.
faults=(
  'ignoring exception|an exception was swallowed inside a window procedure'
  'wine: Unhandled |an exception was not handled'
  ':virtual:.*stack overflow|a thread overflowed its stack'
)
for fault in "${faults[@]}"; do
  if grep -qE -- "${fault%%|*}" "$log"; then
    echo "wine-run: ${fault#*|}" >&2
    [ $rc -eq 0 ] && rc=1
  fi
done
exit $rc
