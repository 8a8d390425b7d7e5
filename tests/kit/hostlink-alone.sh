#!/usr/bin/env bash
# hostlink/ as a project of its own and as a subdirectory of another: a
# native configuration stops with a message unless it asks for the wire
# format alone, which then builds natively; with the MinGW-w64 toolchain it
# builds and installs its package (without the simulator), which a project
# finds; and a project that adds the folder gets the same targets.
# usage: hostlink-alone.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
hostlink=$(cd "$here/../../hostlink" && pwd)
toolchain=$hostlink/cmake/toolchain-mingw-i686.cmake
work=$build/kit-alone
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "kit: $*" >&2; exit 1; }

step "native, the whole host link: refused with a message"
if cmake -S "$hostlink" -B "$work/native" >"$work/native.log" 2>&1; then
  fail "a native configuration of the Win32 targets went through"
fi
# CMake wraps the message: compare it with its lines joined.
grep -q "Windows library built with MinGW-w64, but this build targets Linux" <<<"$(tr -s ' \n' '  ' <"$work/native.log")" || {
  cat "$work/native.log"; fail "the native configuration failed without saying why"; }

step "native, the wire format alone"
cmake -S "$hostlink" -B "$work/wire" -DZELMIK_WIRE_ONLY=ON >/dev/null
cmake --build "$work/wire"
ls "$work/wire"/libzelmik_wire.* >/dev/null 2>&1 || fail "the native wire-only build made no libzelmik_wire"

step "MinGW-w64: hostlink alone, built and installed"
cmake -S "$hostlink" -B "$work/mingw" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$work/mingw"
cmake --install "$work/mingw" --prefix "$work/prefix" >/dev/null
# No programs: the one thing in bin/ is the C interface's DLL.
[ "$(ls "$work/prefix/bin")" = zelmik.dll ] || fail "hostlink alone installed in bin/: $(ls "$work/prefix/bin")"

step "a project that finds the package of hostlink alone"
cmake -S "$here/consumer" -B "$work/consumer-package" -DUSE=package -DEXPECT_HOSTSIM=OFF \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$work/consumer-package"

step "a project that adds hostlink/ as a subdirectory"
cmake -S "$here/consumer" -B "$work/consumer-subdirectory" -DUSE=subdirectory -DHOSTLINK="$hostlink" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$work/consumer-subdirectory"
echo "kit: hostlink builds alone and as a subdirectory"
