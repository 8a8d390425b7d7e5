#!/usr/bin/env bash
# With no host window anywhere, the plugin ends by itself at once and shows
# nothing. Its Wine session is its own (wine-run.sh), so no other test's host
# window is there to be found.
# usage: no-host.sh BUILD_DIR
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The time limit only guards against a plugin that waits for ever (a message box, a loop).
timeout 60 "$root/scripts/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/Resumora.exe" >"$out" 2>&1
rc=$?
if [ $rc -eq 124 ]; then
  echo "Resumora.exe did not end by itself without a host"
  exit 1
fi
if [ -s "$out" ]; then
  echo "Resumora.exe printed something without a host:"
  cat "$out"
  exit 1
fi
echo "Resumora.exe ended by itself (exit code $rc) without a host and printed nothing"
