#!/usr/bin/env bash
# The whole test suite, from a fresh Debian 12 machine: installs what is
# missing, builds the 32-bit Windows programs, and runs every test under Wine,
# headless, each in a Wine session of its own (scripts/wine-run.sh), many
# at once; then a short fuzz run of the wire format.
# Usage: scripts/test.sh [CTEST OPTIONS...]
#   -R REGEX (or any other choice of tests): only those, and no fuzz run
#   -j N: N tests at once instead of two per CPU (CTEST_PARALLEL_LEVEL, when
#   set, also chooses; see scripts/lib/parallel.sh)
# BUILD_DIR: the build folder (build/ of the work tree by default).
# RESUMORA_NO_INSTALL=1: install nothing; say what is missing and stop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
. "$root/scripts/lib/wine-session.sh"
. "$root/scripts/lib/build.sh"

# Only -j leaves the choice of tests whole; anything else is a subset.
subset=
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -j|--parallel) ((++i)) ;;
    -j[0-9]*|--parallel=*) ;;
    *) subset=1 ;;
  esac
done

"$root/scripts/install-deps.sh"
resumora_build "$root" "$build"

# The template of every test's Wine session, made once; sessions that a
# killed run left behind go.
"$root/scripts/wine-prefix.sh" "$build/wineprefix"
wine_session_sweep "$build/wineprefix"
cd "$build"
# A -j among the arguments comes later and wins.
jobs=$(ctest_jobs)
ctest --output-on-failure --timeout 600 ${jobs:+"$jobs"} "$@"

# The wire format, built natively and fuzzed for a short, fixed-seed run.
if [ -x "$root/fuzz/run.sh" ] && [ -z "$subset" ]; then
  "$root/fuzz/run.sh" --short
fi
