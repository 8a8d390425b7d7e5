#!/usr/bin/env bash
# The kit as a plugin author meets it: the kit's zip, made by
# scripts/package.sh from this build, unpacked into a fresh folder; the
# example plugin that it carries built as a project of its own against it
# (a fresh build folder, CMAKE_PREFIX_PATH and the package's toolchain
# file), run under the unpacked simulator with its script, its log read from
# %LOCALAPPDATA%, and passed through the conformance check, --strict.
# usage: example-against-package.sh BUILD_DIR WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd) wineprefix=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
work=$build/kit
rm -rf "$work"
mkdir -p "$work/unpacked"

step() { echo "=== $*"; }
fail() { echo "kit: $*" >&2; exit 1; }

step "the kit's zip, unpacked into $work/unpacked"
"$root/scripts/package.sh" --no-build --only kit --build-dir "$build" --out "$work/dist" >"$work/package.log" ||
  { cat "$work/package.log"; exit 1; }
zip=$work/dist/ZelmikHostLink-$version-win32.zip
[ -f "$zip" ] || fail "package.sh made no $zip"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
[ "$(ls "$work/unpacked")" = "ZelmikHostLink-$version" ] ||
  fail "the zip holds $(ls "$work/unpacked" | tr '\n' ' ')instead of the one folder ZelmikHostLink-$version"
prefix=$work/unpacked/ZelmikHostLink-$version
docs=$prefix/share/doc/ZelmikHostLink
for file in include/zelmik/Zelmik.h include/zelmik/Handles.h include/zelmik/AnsiText.h \
            lib/libzelmik_hostlink.a lib/libzelmik_wire.a lib/libzelmik_util.a \
            bin/zelmik-hostsim.exe bin/zelmik-check.sh bin/zelmik-wine.sh \
            lib/cmake/ZelmikHostLink/ZelmikHostLinkConfig.cmake \
            lib/cmake/ZelmikHostLink/ZelmikHostLinkConfigVersion.cmake \
            lib/cmake/ZelmikHostLink/toolchain-mingw-i686.cmake lib/cmake/ZelmikHostLink/toolchain-mingw-w64.cmake \
            share/doc/ZelmikHostLink/README.md share/doc/ZelmikHostLink/REFERENCE.md \
            share/doc/ZelmikHostLink/hostsim/README.md \
            share/doc/ZelmikHostLink/examples/switch-log/CMakeLists.txt \
            share/doc/ZelmikHostLink/examples/switch-log/SwitchLog.cpp \
            share/doc/ZelmikHostLink/examples/switch-log/switch-log.hsim \
            include/zelmik/zelmik_c.h bin/zelmik.dll lib/libzelmik.dll.a lib/zelmik.lib lib/zelmik.def \
            share/doc/ZelmikHostLink/C-INTERFACE.md \
            share/doc/ZelmikHostLink/examples/switch-log-c/CMakeLists.txt \
            share/doc/ZelmikHostLink/examples/switch-log-c/SwitchLog.c \
            LICENSE.txt THIRD-PARTY-NOTICES.txt SHA256SUMS; do
  [ -f "$prefix/$file" ] || fail "the kit has no $file"
done
[ -x "$prefix/bin/zelmik-check.sh" ] || fail "the kit's zelmik-check.sh is not executable"
[ ! -e "$prefix/include/zelmik/testing" ] || fail "the kit has the test-only headers of zelmik/testing/"
[ -z "$(find "$prefix" -name WindowTable.h)" ] || fail "the kit has the tree's own window table (zelmik/internal/)"
# Every file but SHA256SUMS itself is summed, and every sum holds.
(cd "$prefix" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match the kit's files"
summed=$(cut -d' ' -f3- "$prefix/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$prefix" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
[ "$summed" = "$present" ] || fail "SHA256SUMS names
$summed
but the kit holds
$present"
bash "$here/links-resolve.sh" "$docs/README.md" "$docs/REFERENCE.md" "$docs/hostsim/README.md" "$docs/C-INTERFACE.md"

step "a project that uses every header and library of the package"
cmake -S "$here/consumer" -B "$work/consumer" -DUSE=package -DEXPECT_HOSTSIM=ON \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$work/consumer"

step "configure and build the example against the package"
cmake -S "$docs/examples/switch-log" -B "$work/example" \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-i686.cmake"
cmake --build "$work/example"
plugin=$work/example/SwitchLog.exe
[ -f "$plugin" ] || fail "the example's build made no SwitchLog.exe"
grep -q "^ZelmikHostLink_DIR:PATH=$prefix/lib/cmake/ZelmikHostLink$" "$work/example/CMakeCache.txt" ||
  fail "the example found another ZelmikHostLink than the one in $prefix"
"$root/scripts/check-imports.sh" "$plugin"

step "run it under the unpacked simulator, and through its check"
bash "$here/run-example.sh" "$prefix/bin" "$plugin" "$docs/examples/switch-log/switch-log.hsim" \
  "$work/run" --prefix "$wineprefix"
echo "kit: the example built against the unpacked kit, logged every switch and passed the check"

step "the C interface of the kit, and the C example built against it alone"
bash "$root/tests/capi/exports-match-header.sh" i686-w64-mingw32-gcc-posix "$prefix/include/zelmik/zelmik_c.h" \
  "$prefix/bin/zelmik.dll" "$prefix/lib/libzelmik.dll.a" "$prefix/lib/zelmik.lib"
cmake -S "$docs/examples/switch-log-c" -B "$work/example-c" \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-i686.cmake"
cmake --build "$work/example-c"
plugin_c=$work/example-c/SwitchLog.exe
cmp "$work/example-c/zelmik.dll" "$prefix/bin/zelmik.dll" || fail "the C example's build put no copy of the kit's zelmik.dll beside it"
# Beside Windows' own DLLs it imports zelmik.dll, which goes with it.
findings=$("$root/scripts/check-imports.sh" "$plugin_c" 2>&1 >/dev/null || true)
[[ $findings == *zelmik.dll* ]] || fail "the C example does not import zelmik.dll"
others=$(grep -v 'zelmik\.dll' <<<"$findings" || true)
[ -z "$others" ] || fail "the C example imports more than Windows' own DLLs and zelmik.dll: $others"
bash "$here/run-example.sh" "$prefix/bin" "$plugin_c" "$docs/examples/switch-log/switch-log.hsim" \
  "$work/run-c" --prefix "$wineprefix"
echo "kit: the C example built against the unpacked kit, logged every switch and passed the check"
