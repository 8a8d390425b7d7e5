#!/usr/bin/env bash
# The kit alone: a configuration with RESUMORA_KIT_ONLY=ON in a fresh folder
# builds without GoogleTest, ImageMagick or the plugin, and the kit's two zips
# packed from it are the same bytes as the ones packed from the whole build:
# the option leaves nothing out, and neither zip depends on the build folder
# (the 64-bit host link is built in each, in a folder of its own).
# usage: kit-only.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
work=$build/kit-only
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "kit-only: $*" >&2; exit 1; }

step "configure and build with RESUMORA_KIT_ONLY=ON"
cmake -S "$root" -B "$work/build" -DRESUMORA_KIT_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j2 >"$work/build.log" || { tail -50 "$work/build.log"; exit 1; }
# What the kit must do without: GoogleTest, ImageMagick (the plugin's icon),
# and the programs that use them.
if grep -iE 'googletest|gtest|IMAGEMAGICK' "$work/build/CMakeCache.txt"; then
  fail "the kit-only configuration looked for GoogleTest or ImageMagick (above)"
fi
for program in Resumora.exe hostlink_tests.exe; do
  [ ! -e "$work/build/bin/$program" ] || fail "the kit-only build made $program"
done
[ -f "$work/build/bin/zelmik-hostsim.exe" ] || fail "the kit-only build made no zelmik-hostsim.exe"
[ -f "$work/build/hostlink-x86_64/libzelmik_hostlink.a" ] || fail "the kit-only build made no 64-bit host link"

step "its zips and the whole build's"
"$root/scripts/package.sh" --no-build --only kit --build-dir "$work/build" --out "$work/alone" >/dev/null
"$root/scripts/package.sh" --no-build --only kit --build-dir "$build" --out "$work/whole" >/dev/null
for zip in "ZelmikHostLink-$version-win32.zip" "ZelmikHostLink-$version-win64.zip"; do
  if ! cmp "$work/alone/$zip" "$work/whole/$zip"; then
    mkdir -p "$work/alone/x/$zip" "$work/whole/x/$zip"
    (cd "$work/alone/x/$zip" && cmake -E tar xf "../../$zip")
    (cd "$work/whole/x/$zip" && cmake -E tar xf "../../$zip")
    diff -r "$work/alone/x/$zip" "$work/whole/x/$zip" || true
    fail "the kit-only build packs another $zip than the whole build"
  fi
  echo "kit-only: $zip built without GoogleTest and ImageMagick; SHA-256 $(sha256sum "$work/alone/$zip" | cut -d' ' -f1), the same as the whole build's"
done
