#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's private prefix, headless.
# Usage: wine-run.sh --prefix DIR PROGRAM [ARGS...]
# Fails when Wine reports an exception that it swallowed inside a window
# procedure: such a fault would otherwise pass unseen as a message answered 0.
set -uo pipefail
[ "${1:-}" = --prefix ] || { echo "usage: $0 --prefix DIR PROGRAM [ARGS...]" >&2; exit 2; }
prefix=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-prefix.sh" "$prefix"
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
