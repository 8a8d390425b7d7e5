#!/usr/bin/env bash
# The whole test suite, from a fresh Debian 12 machine: installs what is
# missing, builds the 32-bit Windows programs, and runs every test under Wine,
# headless, in a private prefix of the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"

export WINEPREFIX=$build/wineprefix
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
# One wineserver for the whole run: each Wine process then starts in a tenth
# of the time. It is this prefix's own and goes with the run.
WINEDEBUG=-all wineserver -p 2>/dev/null || true  # exits 2 when one already runs
# Start Wine's own services now, outside the tests: they would otherwise
# inherit a test's output pipe and keep CTest waiting for it to close.
WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'WINEPREFIX=$build/wineprefix wineserver -k 2>/dev/null || true' EXIT
cd "$build"
# One test at a time: the tests share one Wine session, in which the host
# window is found by its title and the reply block by its name, so two tests
# at once would find each other's host.
ctest --output-on-failure --timeout 600 "$@"

# The wire format, built natively and fuzzed for a short, fixed-seed run.
if [ -x "$root/fuzz/run.sh" ] && [ $# -eq 0 ]; then
  "$root/fuzz/run.sh" --short
fi
