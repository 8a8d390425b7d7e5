#!/usr/bin/env bash
# The kit for 64-bit plugins: the host link built alone with the 64-bit
# MinGW-w64 toolchain and installed; a project that uses every header and
# library, and the example plugin, built against that package as 64-bit
# programs; then the example, a 64-bit plugin, under the 32-bit simulator in a
# 64-bit Wine prefix: its script, its log and the conformance check, --strict.
# Without 64-bit Wine (RESUMORA_WINE64=1 scripts/install-deps.sh) the run is
# skipped, with exit code 77, after everything has been built.
# usage: example-64bit.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/kit64
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "kit64: $*" >&2; exit 1; }

step "the host link alone, 64-bit, built and installed"
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  fail "x86_64-w64-mingw32-g++-posix is missing (scripts/install-deps.sh)"
cmake -S "$root/hostlink" -B "$work/hostlink" \
  -DCMAKE_TOOLCHAIN_FILE="$root/hostlink/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build "$work/hostlink" -j2
cmake --install "$work/hostlink" --prefix "$work/prefix" >/dev/null
toolchain=$work/prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-x86_64.cmake
[ -f "$toolchain" ] || fail "the 64-bit package has no toolchain-mingw-x86_64.cmake"

step "a project that uses every header and library, 64-bit"
cmake -S "$here/consumer" -B "$work/consumer" -DUSE=package -DEXPECT_HOSTSIM=OFF \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$work/consumer"

step "the example, 64-bit"
cmake -S "$root/examples/switch-log" -B "$work/example" \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$work/example"
plugin=$work/example/SwitchLog.exe
grep -q 'file format pei-x86-64' <<<"$(x86_64-w64-mingw32-objdump -f "$plugin")" ||
  fail "SwitchLog.exe is not a 64-bit program: $(x86_64-w64-mingw32-objdump -f "$plugin" | grep format)"
"$root/scripts/check-imports.sh" "$plugin"

step "the C interface, 64-bit: its exports, its imports, and the C example built on it"
bash "$root/tests/capi/exports-match-header.sh" x86_64-w64-mingw32-gcc-posix "$work/prefix/include/zelmik/zelmik_c.h" \
  "$work/prefix/bin/zelmik.dll" "$work/prefix/lib/libzelmik.dll.a" "$work/prefix/lib/zelmik.lib"
"$root/scripts/check-imports.sh" "$work/prefix/bin/zelmik.dll"
cmake -S "$root/examples/switch-log-c" -B "$work/example-c" \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$work/example-c"
plugin_c=$work/example-c/SwitchLog.exe
grep -q 'file format pei-x86-64' <<<"$(x86_64-w64-mingw32-objdump -f "$plugin_c")" ||
  fail "the C example is not a 64-bit program"

step "the 32-bit package turns the 64-bit project away, as the guide says"
cmake --install "$build" --prefix "$work/prefix32" >/dev/null
if cmake -S "$root/examples/switch-log" -B "$work/mismatch" -DCMAKE_PREFIX_PATH="$work/prefix32" \
     -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$work/mismatch.log" 2>&1; then
  fail "a 64-bit project took the 32-bit package"
fi
grep -q "considered but not accepted: .*ZelmikHostLinkConfig.cmake, version: [0-9.]* (32bit)" \
  <<<"$(tr -s ' \n' '  ' <"$work/mismatch.log")" ||
  { cat "$work/mismatch.log"; fail "the 64-bit project was turned away without the reason the guide gives"; }

step "under the 32-bit simulator, in a 64-bit Wine prefix"
if [ ! -x /usr/lib/wine/wine64 ] && ! command -v wine64 >/dev/null; then
  echo "kit64: SKIP: no 64-bit Wine here (RESUMORA_WINE64=1 scripts/install-deps.sh installs it);" \
       "the 64-bit example was built but not run"
  exit 77
fi
bash "$here/run-example.sh" "$build/bin" "$plugin" "$root/examples/switch-log/switch-log.hsim" \
  "$work/run" --prefix "$build/wineprefix64" --arch win64
bash "$here/run-example.sh" "$build/bin" "$plugin_c" "$root/examples/switch-log/switch-log.hsim" \
  "$work/run-c" --prefix "$build/wineprefix64" --arch win64
echo "kit64: the 64-bit examples in C++ and in C, hosted by the 32-bit simulator, logged every switch and passed the check"
