#!/usr/bin/env bash
# The kits as plugin authors meet them: each of the kit's zips, made by
# scripts/package.sh from this build, unpacked alone into a fresh folder; its
# files (kit-files.txt), their hashes and the pointer size of every Windows
# binary in it; the example plugin that it carries built as a project of its
# own against it (a fresh build folder, CMAKE_PREFIX_PATH and the package's
# toolchain file), run under the unpacked simulator, 32-bit in both, with its
# script, its log read from %LOCALAPPDATA%, and passed through the
# conformance check, --strict. A project of one pointer size is turned away
# by the other's package. Without 64-bit Wine the 64-bit example is built but
# not run, and the test ends with exit code 77 (skipped) once the rest passed.
# usage: example-against-package.sh BUILD_DIR WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd) wineprefix=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
work=$build/kit
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "kit: $*" >&2; exit 1; }

# kit    folder in the zip                processor  objdump's name for it
kits=(
  "win32 ZelmikHostLink-$version         i686       i386"
  "win64 ZelmikHostLink-$version-win64   x86_64     x86-64"
)
# How each one's example runs: the simulator is 32-bit, a 64-bit plugin needs
# a 64-bit prefix.
wine_options() {
  case $1 in
    win32) echo --prefix "$wineprefix" ;;
    win64) echo --prefix "$build/wineprefix64" --arch win64 ;;
  esac
}
have_wine64() { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null; }
# The pointer sizes of a Windows binary (one line per object of an archive):
# i386 or x86-64; nothing for a file that is no Windows binary.
formats() { x86_64-w64-mingw32-objdump -f "$1" 2>/dev/null | sed -n 's/.*file format pei\{0,1\}-//p' | sort -u || true; }

step "the kit's zips"
"$root/scripts/package.sh" --no-build --only kit --build-dir "$build" --out "$work/dist" >"$work/package.log" ||
  { cat "$work/package.log"; exit 1; }

# check_kit KIT FOLDER ARCH: the unpacked kit's files, hashes and binaries.
check_kit() {
  local kit=$1 folder=$2 arch=$3
  local zip=$work/dist/ZelmikHostLink-$version-$kit.zip unpacked=$work/$kit/unpacked
  [ -f "$zip" ] || fail "package.sh made no $zip"
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip")
  [ "$(ls "$unpacked")" = "$folder" ] ||
    fail "$kit: the zip holds $(ls "$unpacked" | tr '\n' ' ')instead of the one folder $folder"
  local prefix=$unpacked/$folder path zips
  while read -r path zips; do
    case $path in '#'*|'') continue ;; esac
    if [ "$zips" = both ] || [ "$zips" = "$kit" ]; then
      [ -f "$prefix/$path" ] || fail "the $kit kit has no $path"
    else
      [ ! -e "$prefix/$path" ] || fail "the $kit kit has $path, which only the $zips kit may hold"
    fi
  done <"$here/kit-files.txt"
  [ -x "$prefix/bin/zelmik-check.sh" ] || fail "the $kit kit's zelmik-check.sh is not executable"
  [ ! -e "$prefix/include/zelmik/testing" ] || fail "the $kit kit has the test-only headers of zelmik/testing/"
  [ -z "$(find "$prefix" -name WindowTable.h)" ] || fail "the $kit kit has the tree's own window table (zelmik/internal/)"
  # Every file but SHA256SUMS itself is summed, and every sum holds.
  (cd "$prefix" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match the $kit kit's files"
  local summed present
  summed=$(cut -d' ' -f3- "$prefix/SHA256SUMS" | LC_ALL=C sort)
  present=$(cd "$prefix" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
  [ "$summed" = "$present" ] || fail "the $kit kit's SHA256SUMS names
$summed
but the kit holds
$present"
  # Every Windows binary is of the kit's pointer size, but the simulator: the host is 32-bit.
  local file want have
  while IFS= read -r file; do
    want=$arch
    [ "$file" != bin/zelmik-hostsim.exe ] || want=i386
    have=$(formats "$prefix/$file")
    [ -z "$have" ] || [ "$have" = "$want" ] || fail "the $kit kit's $file is $(echo $have) code, not $want"
  done < <(cd "$prefix" && find . -type f | sed 's|^\./||')
  [ "$(formats "$prefix/lib/libzelmik_hostlink.a")" = "$arch" ] || fail "the $kit kit's host link is no $arch library"
  local docs=$prefix/share/doc/ZelmikHostLink
  bash "$here/links-resolve.sh" "$docs/README.md" "$docs/REFERENCE.md" "$docs/hostsim/README.md" "$docs/C-INTERFACE.md"
}

# build_example KIT FOLDER PROCESSOR ARCH: the consumer and the example, against the unpacked kit.
build_example() {
  local kit=$1 folder=$2 processor=$3 arch=$4
  local prefix=$work/$kit/unpacked/$folder
  local toolchain=$prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-$processor.cmake
  local docs=$prefix/share/doc/ZelmikHostLink
  step "$kit: a project that uses every header and library of the package"
  cmake -S "$here/consumer" -B "$work/$kit/consumer" -DUSE=package -DEXPECT_HOSTSIM=ON \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
  cmake --build "$work/$kit/consumer"

  step "$kit: configure and build the example against the package"
  cmake -S "$docs/examples/switch-log" -B "$work/$kit/example" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  cmake --build "$work/$kit/example"
  local plugin=$work/$kit/example/SwitchLog.exe
  [ -f "$plugin" ] || fail "the $kit example's build made no SwitchLog.exe"
  grep -q "^ZelmikHostLink_DIR:PATH=$prefix/lib/cmake/ZelmikHostLink$" "$work/$kit/example/CMakeCache.txt" ||
    fail "the $kit example found another ZelmikHostLink than the one in $prefix"
  [ "$(formats "$plugin")" = "$arch" ] || fail "the $kit example is $(formats "$plugin") code, not $arch"
  "$root/scripts/check-imports.sh" "$plugin"

  step "$kit: the C interface of the kit, and the C example built against it alone"
  bash "$root/tests/capi/exports-match-header.sh" "$processor-w64-mingw32-gcc-posix" \
    "$prefix/include/zelmik/zelmik_c.h" "$prefix/bin/zelmik.dll" "$prefix/lib/libzelmik.dll.a" "$prefix/lib/zelmik.lib"
  "$root/scripts/check-imports.sh" "$prefix/bin/zelmik.dll"
  cmake -S "$docs/examples/switch-log-c" -B "$work/$kit/example-c" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
  cmake --build "$work/$kit/example-c"
  local plugin_c=$work/$kit/example-c/SwitchLog.exe
  [ "$(formats "$plugin_c")" = "$arch" ] || fail "the $kit C example is $(formats "$plugin_c") code, not $arch"
  cmp "$work/$kit/example-c/zelmik.dll" "$prefix/bin/zelmik.dll" ||
    fail "the $kit C example's build put no copy of the kit's zelmik.dll beside it"
  # Beside Windows' own DLLs it imports zelmik.dll, which goes with it.
  local findings others
  findings=$("$root/scripts/check-imports.sh" "$plugin_c" 2>&1 >/dev/null || true)
  [[ $findings == *zelmik.dll* ]] || fail "the $kit C example does not import zelmik.dll"
  others=$(grep -v 'zelmik\.dll' <<<"$findings" || true)
  [ -z "$others" ] || fail "the $kit C example imports more than Windows' own DLLs and zelmik.dll: $others"
}

for row in "${kits[@]}"; do
  read -r kit folder processor arch <<<"$row"
  step "$kit: the zip unpacked alone into $work/$kit/unpacked"
  check_kit "$kit" "$folder" "$arch"
done
for row in "${kits[@]}"; do
  read -r kit folder processor arch <<<"$row"
  build_example "$kit" "$folder" "$processor" "$arch"
done

# Each package turns away a project of the other pointer size, with the reason the guide gives.
for pair in "win32 win64" "win64 win32"; do
  read -r kit other <<<"$pair"
  read -r _ folder _ _ <<<"$(printf '%s\n' "${kits[@]}" | grep "^$kit ")"
  read -r _ _ processor _ <<<"$(printf '%s\n' "${kits[@]}" | grep "^$other ")"
  step "the $kit package turns a $other project away"
  prefix=$work/$kit/unpacked/$folder
  if cmake -S "$root/examples/switch-log" -B "$work/$kit/mismatch" -DCMAKE_PREFIX_PATH="$prefix" \
       -DCMAKE_TOOLCHAIN_FILE="$root/hostlink/cmake/toolchain-mingw-$processor.cmake" >"$work/$kit/mismatch.log" 2>&1; then
    fail "a $other project took the $kit package"
  fi
  mismatch=$(tr -s ' \n' '  ' <"$work/$kit/mismatch.log")
  grep -q "considered but not accepted: .*ZelmikHostLinkConfig.cmake, version: [0-9.]* (${kit#win}bit)" <<<"$mismatch" ||
    { cat "$work/$kit/mismatch.log"; fail "the $other project was turned away without the reason the guide gives"; }
done

skipped=
for row in "${kits[@]}"; do
  read -r kit folder processor arch <<<"$row"
  prefix=$work/$kit/unpacked/$folder
  if [ "$kit" = win64 ] && ! have_wine64; then
    echo "kit: SKIP: no 64-bit Wine here (scripts/install-deps.sh installs it unless RESUMORA_WINE64=0);" \
         "the 64-bit example was built but not run"
    skipped=1
    continue
  fi
  step "$kit: run the example under the unpacked 32-bit simulator, and through its check"
  read -r -a options <<<"$(wine_options "$kit")"
  bash "$here/run-example.sh" "$prefix/bin" "$work/$kit/example/SwitchLog.exe" \
    "$prefix/share/doc/ZelmikHostLink/examples/switch-log/switch-log.hsim" "$work/$kit/run" "${options[@]}"
  step "$kit: the same for the C example"
  bash "$here/run-example.sh" "$prefix/bin" "$work/$kit/example-c/SwitchLog.exe" \
    "$prefix/share/doc/ZelmikHostLink/examples/switch-log/switch-log.hsim" "$work/$kit/run-c" "${options[@]}"
  echo "kit: the $kit examples in C++ and in C built against the unpacked $kit kit alone, logged every switch and passed the check"
done
[ -z "$skipped" ] || exit 77
