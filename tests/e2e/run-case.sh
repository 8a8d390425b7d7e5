#!/usr/bin/env bash
# One end-to-end case: the host simulator plays the host for the real plugin,
# under Wine, once per script given, in order. Each run is a Wine session of
# its own (the plugin runs in its simulator's); all runs of a case share one
# settings file, outside Wine, so a later run sees what an earlier one stored;
# --seed starts it from a file instead of empty.
# usage: run-case.sh BUILD_DIR NAME [--seed FILE] SCRIPT... [-- SIMULATOR OPTIONS...]
set -euo pipefail
build=$1 name=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/e2e/$name
rm -rf "$work"
mkdir -p "$work"
if [ "${1:-}" = --seed ]; then
  cp "$2" "$work/settings.ini"
  shift 2
fi
scripts=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do scripts+=("$1"); shift; done
[ "${1:-}" = -- ] && shift

for script in "${scripts[@]}"; do
  echo "=== $(basename "$script")"
  "$root/scripts/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/zelmik-hostsim.exe" \
    --isolated --strict --settings "$work/settings.ini" --form-title "Resumora - Zelmik" --script "$script" "$@" \
    --plugin "$build/bin/Resumora.exe"
done
