#!/usr/bin/env bash
# Makes the release packages in dist/:
#
#   Resumora-<version>-win32.zip        for users: Resumora.exe, the user's
#       README, the licence, the notices of what is linked in statically, and
#       SHA256SUMS of those four, in a folder Resumora-<version>.
#   ZelmikHostLink-<version>-win32.zip  for plugin authors: the host link's
#       kit as `cmake --install` lays it out (headers, libraries, the CMake
#       package, zelmik.dll and its import libraries, zelmik-hostsim.exe,
#       zelmik-check.sh and its run helper, the guide, the simulator's
#       reference, the examples), the licence, the notices of what
#       zelmik-hostsim.exe and zelmik.dll link in statically, and SHA256SUMS
#       of every other file, in a folder ZelmikHostLink-<version>.
#   ZelmikHostLink-<version>-win64.zip  the same kit for 64-bit plugins: the
#       host link built with the 64-bit toolchain (build/hostlink-x86_64, which
#       the project's build makes while RESUMORA_KIT64 is ON, the default; it
#       needs x86_64-w64-mingw32-g++-posix) in place of the 32-bit one, beside
#       the same 32-bit simulator and check (the host is 32-bit), in a folder
#       ZelmikHostLink-<version>-win64, so that both kits unpack side by side.
#
# All are reproducible like the executables: every file has the sources'
# date (cmake/SourceDateEpoch.cmake), owner 0 and fixed permissions, and the
# entries are in a fixed order, so two packages of the same sources are the
# same bytes.
#
# usage: package.sh [--build-dir DIR] [--out DIR] [--no-build] [--only plugin|kit]
#   --build-dir DIR  the build to package (default: $BUILD_DIR or build/); for
#                    the kit alone, a build configured with RESUMORA_KIT_ONLY=ON
#                    gives the same zips
#   --out DIR        where the zips go (default: dist/)
#   --no-build       package the build as it is instead of building it first
#   --only WHICH     only the plugin's package, or only the kit's two
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$root/dist
build_first=1
only=
usage() { echo "usage: $0 [--build-dir DIR] [--out DIR] [--no-build] [--only plugin|kit]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) [ $# -ge 2 ] && [ -n "$2" ] || usage; build=$2; shift 2 ;;
    --out) [ $# -ge 2 ] && [ -n "$2" ] || usage; out=$2; shift 2 ;;
    --no-build) build_first=0; shift ;;
    --only)
      [ $# -ge 2 ] || usage
      case $2 in plugin|kit) only=$2 ;; *) usage ;; esac
      shift 2 ;;
    *) usage ;;
  esac
done
wants() { [ -z "$only" ] || [ "$only" = "$1" ]; }
. "$root/scripts/lib/third-party-notices.sh"

version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "package: VERSION holds '$version', not a version" >&2; exit 1; }

# A release is an optimized build (the project's default).
targets=()
wants plugin && targets+=(Resumora)
wants kit && targets+=(zelmik-hostsim zelmik_hostlink zelmik_wire zelmik_util zelmik_c zelmik_c_msvc_lib hostlink_x86_64)
kit64_off() { grep -q '^RESUMORA_KIT64:BOOL=OFF$' "$build/CMakeCache.txt" 2>/dev/null; }
if wants kit && kit64_off; then
  echo "package: $build is configured with RESUMORA_KIT64=OFF, so it has no host link for 64-bit plugins" \
       "for the kit's win64 zip: configure it with -DRESUMORA_KIT64=ON (that needs" \
       "x86_64-w64-mingw32-g++-posix), or make only the plugin's package (--only plugin)" >&2
  exit 1
fi
if [ $build_first -eq 1 ]; then
  "$root/scripts/install-deps.sh"
  . "$root/scripts/lib/build.sh"
  resumora_build "$root" "$build" -DCMAKE_BUILD_TYPE=Release -- --target "${targets[@]}"
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
case $type in
  ""|Release) ;;
  *) echo "package: $build is a $type build; a release is made from a Release build" >&2; exit 1 ;;
esac

# One date for every file, and DOS times (which zip stores in local time) in UTC.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(cmake -P "$root/cmake/SourceDateEpoch.cmake")}
export SOURCE_DATE_EPOCH TZ=UTC

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Text for Windows users: CRLF, which Windows 7's Notepad needs.
crlf() { sed 's/\r$//; s/$/\r/'; }

# zip_folder NAME ZIP: $stage/NAME, every file of it in the byte order of its
# path, becomes $out/ZIP. Files that are executable get 755, the others 644;
# everything gets the sources' date.
zip_folder() {
  local name=$1 zip=$2 files
  mapfile -t files < <(cd "$stage" && find "$name" -type f | LC_ALL=C sort)
  find "$stage/$name" -type d -exec chmod 755 {} +
  find "$stage/$name" -type f -perm -u+x -exec chmod 755 {} +
  find "$stage/$name" -type f ! -perm -u+x -exec chmod 644 {} +
  find "$stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  # cmake -E tar takes every time from SOURCE_DATE_EPOCH, but each entry's
  # owner from the file: seen from a user namespace of its own, the caller's
  # files belong to 0:0, whoever runs this.
  local archive=(cmake -E tar cf "$stage/$zip" --format=zip "${files[@]}")
  if [ "$(id -u)" -ne 0 ] && unshare --map-root-user true 2>/dev/null; then
    (cd "$stage" && unshare --map-root-user "${archive[@]}")
  else
    [ "$(id -u)" -eq 0 ] || echo "package: note: no user namespace here; the zip records owner $(id -u):$(id -g)" >&2
    (cd "$stage" && "${archive[@]}")
  fi
  mv "$stage/$zip" "$out/"
}

# sums NAME FILE...: SHA256SUMS of the files named, relative to $stage/NAME.
sums() {
  local dir=$stage/$1
  shift
  (cd "$dir" && sha256sum "$@") >"$dir/SHA256SUMS"
}

package_plugin() {
  local name=Resumora-$version exe=$build/bin/Resumora.exe
  [ -f "$exe" ] || { echo "package: $exe is missing: build first, or leave out --no-build" >&2; exit 1; }
  "$root/scripts/check-imports.sh" "$exe" >/dev/null
  local dir=$stage/$name
  mkdir "$dir"
  cp "$exe" "$dir/Resumora.exe"
  chmod 755 "$dir/Resumora.exe"
  sed "s/@VERSION@/$version/g" "$root/plugin/resources/README.txt" | crlf > "$dir/README.txt"
  crlf < "$root/LICENSE" > "$dir/LICENSE.txt"
  third_party_notices Resumora.exe "Resumora's own code" | crlf > "$dir/THIRD-PARTY-NOTICES.txt"
  local files=(Resumora.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
  sums "$name" "${files[@]}"
  zip_folder "$name" "$name-win32.zip"

  echo "$out/$name-win32.zip"
  for f in "${files[@]}" SHA256SUMS; do
    printf '  %-24s %8d bytes\n' "$f" "$(stat -c %s "$dir/$f")"
  done
  echo "SHA-256 of the package: $(sha256sum "$out/$name-win32.zip" | cut -d' ' -f1)"
  echo "SHA-256 of Resumora.exe: $(sha256sum "$dir/Resumora.exe" | cut -d' ' -f1)"
}

# finish_kit NAME ZIP: the licence, the notices and SHA256SUMS of every other
# file added to the kit in $stage/NAME, which becomes $out/ZIP.
finish_kit() {
  local name=$1 zip=$2
  local dir=$stage/$name files
  crlf < "$root/LICENSE" > "$dir/LICENSE.txt"
  third_party_notices "zelmik-hostsim.exe (and zelmik.dll)" "the Resumora project's own code" |
    crlf > "$dir/THIRD-PARTY-NOTICES.txt"
  mapfile -t files < <(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  sums "$name" "${files[@]}"
  zip_folder "$name" "$zip"

  echo "$out/$zip"
  echo "  $((${#files[@]} + 1)) files, $(du -sb --apparent-size "$dir" | cut -f1) bytes"
  echo "SHA-256 of the kit: $(sha256sum "$out/$zip" | cut -d' ' -f1)"
}

# Both kits come from install trees. The 32-bit one is this build's install.
# The 64-bit one is the same, but for every file that the 32-bit host link
# installs (the install of build/hostlink alone), in whose place comes the
# install of the 64-bit host link: so whatever either install tree gains
# lands in the zips by itself.
package_kits() {
  local name=ZelmikHostLink-$version
  local dir=$stage/$name dir64=$stage/$name-win64 hostlink32=$stage/hostlink-i686
  local hostlink64=$build/hostlink-x86_64
  # Stripped: the symbols would make the simulator ten times its size.
  cmake --install "$build" --prefix "$dir" --strip >/dev/null
  local simulator=$dir/bin/zelmik-hostsim.exe
  [ -f "$simulator" ] || { echo "package: $build installs no zelmik-hostsim.exe: build first, or leave out --no-build" >&2; exit 1; }
  "$root/scripts/check-imports.sh" "$simulator" >/dev/null
  [ -f "$dir/bin/zelmik.dll" ] || { echo "package: $build installs no zelmik.dll: build first, or leave out --no-build" >&2; exit 1; }
  "$root/scripts/check-imports.sh" "$dir/bin/zelmik.dll" >/dev/null
  [ -f "$hostlink64/cmake_install.cmake" ] ||
    { echo "package: $hostlink64 holds no build of the host link for 64-bit plugins: build first (the project's" \
           "build makes it while RESUMORA_KIT64 is ON, with x86_64-w64-mingw32-g++-posix), or leave out --no-build" >&2
      exit 1; }

  cmake --install "$build/hostlink" --prefix "$hostlink32" --strip >/dev/null
  cp -a "$dir" "$dir64"
  (cd "$hostlink32" && find . -type f -print0) | (cd "$dir64" && xargs -0 rm -f)
  find "$dir64" -mindepth 1 -depth -type d -empty -delete
  cmake --install "$hostlink64" --prefix "$dir64" --strip >/dev/null
  rm -rf "$hostlink32"
  [ -f "$dir64/bin/zelmik.dll" ] || { echo "package: $hostlink64 installs no zelmik.dll" >&2; exit 1; }
  "$root/scripts/check-imports.sh" "$dir64/bin/zelmik.dll" >/dev/null

  finish_kit "$name" "$name-win32.zip"
  finish_kit "$name-win64" "$name-win64.zip"
}

if wants plugin; then package_plugin; fi
if wants kit; then package_kits; fi
