#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's private prefix, headless.
# Usage: wine-run.sh --prefix DIR [--dpi N] PROGRAM [ARGS...]
# --dpi N: the program sees a screen of N dots per inch (a prefix of its own,
# DIR-dpiN, made once from the same settings).
# Fails when Wine reports an exception that it swallowed inside a window
# procedure: such a fault would otherwise pass unseen as a message answered 0.
set -uo pipefail
[ "${1:-}" = --prefix ] || { echo "usage: $0 --prefix DIR [--dpi N] PROGRAM [ARGS...]" >&2; exit 2; }
prefix=$2; shift 2
dpi=
if [ "${1:-}" = --dpi ]; then
  dpi=$2; shift 2
  [[ $dpi =~ ^[0-9]+$ ]] || { echo "wine-run: --dpi takes a whole number" >&2; exit 2; }
  [ "$dpi" = 96 ] || prefix=$prefix-dpi$dpi
fi
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-prefix.sh" "$prefix" ${dpi:+"$dpi"}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all,err+seh}
export WINEDLLOVERRIDES='mscoree,mshtml='
[ -n "${RESUMORA_KEEP_DISPLAY:-}" ] || unset DISPLAY
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" 2> >(tee "$log" >&2)
rc=$?
wait
if grep -q 'ignoring exception' "$log"; then
  echo "wine-run: an exception was swallowed inside a window procedure" >&2
  [ $rc -eq 0 ] && rc=1
fi
exit $rc
