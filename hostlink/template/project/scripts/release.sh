#!/usr/bin/env bash
# Makes the plugin's release: for each kit named, a build with that kit's
# toolchain, its tests, and a zip in dist/:
#
#   <name>-<version>-win32.zip   (a 32-bit kit)   or   -win64.zip (a 64-bit kit)
#       a folder <name>-<version> with <name>.exe, README.txt and SHA256SUMS
#       of those two
#   SHA256SUMS                   of every zip of this version in dist/
#
# The zips are reproducible: every file has one date (SOURCE_DATE_EPOCH, else
# the time of the project's last commit, else a fixed date), owner 0 and
# fixed permissions, the entries are in a fixed order, and the executable has
# no link time and no build paths, so two releases of the same sources, in
# any folders, are the same bytes.
#
# usage: scripts/release.sh --kit DIR [--kit DIR] [--out DIR] [--build-root DIR] [--no-test]
#   --kit DIR         an unpacked kit (ZelmikHostLink-<version>); once for
#                     each zip: the kit of 32 bits, of 64 bits, or both
#   --out DIR         where the zips go (default: dist/ of the project)
#   --build-root DIR  where the builds go (default: build/ of the project),
#                     one folder release-win32 or release-win64 each, made afresh
#   --no-test         skip the tests (they run under Wine, without a display;
#                     ZELMIK_WINE chooses the command, see CMakeLists.txt)
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
out=$project/dist
build_root=$project/build
kits=()
test=1
usage() {
  echo "usage: $0 --kit DIR [--kit DIR] [--out DIR] [--build-root DIR] [--no-test]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --kit) [ $# -ge 2 ] && [ -n "$2" ] || usage; kits+=("$2"); shift 2 ;;
    --out) [ $# -ge 2 ] && [ -n "$2" ] || usage; out=$2; shift 2 ;;
    --build-root) [ $# -ge 2 ] && [ -n "$2" ] || usage; build_root=$2; shift 2 ;;
    --no-test) test=0; shift ;;
    *) usage ;;
  esac
done
[ ${#kits[@]} -gt 0 ] || usage
fail() { echo "release: $*" >&2; exit 1; }

version=$(head -n 1 "$project/VERSION" | tr -d '[:space:]')
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "VERSION holds '$version', not a version"

# One date for every file, and DOS times (which zip stores in local time) in UTC.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$project" log -1 --format=%ct -- . 2>/dev/null || true)
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1767225600}  # 2026-01-01, outside git
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH must be a whole number of seconds, not '$SOURCE_DATE_EPOCH'"
export SOURCE_DATE_EPOCH TZ=UTC

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out" "$build_root"
out=$(cd "$out" && pwd)
build_root=$(cd "$build_root" && pwd)

# Text for Windows users: CRLF, which Windows 7's Notepad needs.
crlf() { sed 's/\r$//; s/$/\r/'; }

# zip_folder FOLDER ZIP: $stage/FOLDER, every file of it in the byte order of
# its path, becomes ZIP. Executables get 755, other files 644, everything the
# one date.
zip_folder() {
  local folder=$1 zip=$2 files
  mapfile -t files < <(cd "$stage" && find "$folder" -type f | LC_ALL=C sort)
  find "$stage/$folder" -type d -exec chmod 755 {} +
  find "$stage/$folder" -type f -perm -u+x -exec chmod 755 {} +
  find "$stage/$folder" -type f ! -perm -u+x -exec chmod 644 {} +
  find "$stage/$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  # cmake -E tar takes every time from SOURCE_DATE_EPOCH, but each entry's
  # owner from the file: seen from a user namespace of its own, the caller's
  # files belong to 0:0, whoever runs this.
  local archive=(cmake -E tar cf "$stage/out.zip" --format=zip "${files[@]}")
  if [ "$(id -u)" -ne 0 ] && unshare --map-root-user true 2>/dev/null; then
    (cd "$stage" && unshare --map-root-user "${archive[@]}")
  else
    [ "$(id -u)" -eq 0 ] || echo "release: note: no user namespace here; the zip records owner $(id -u):$(id -g)" >&2
    (cd "$stage" && "${archive[@]}")
  fi
  mv "$stage/out.zip" "$zip"
}

# release KIT: one build, its tests and its zip.
release() {
  local kit
  kit=$(cd "$1" && pwd) || fail "no kit at $1"
  local package=$kit/lib/cmake/ZelmikHostLink bits toolchain
  if [ -f "$package/toolchain-mingw-i686.cmake" ] && [ ! -f "$package/toolchain-mingw-x86_64.cmake" ]; then
    bits=32 toolchain=$package/toolchain-mingw-i686.cmake
  elif [ -f "$package/toolchain-mingw-x86_64.cmake" ] && [ ! -f "$package/toolchain-mingw-i686.cmake" ]; then
    bits=64 toolchain=$package/toolchain-mingw-x86_64.cmake
  else
    fail "$kit is no kit of one pointer size: $package should hold exactly one toolchain-mingw-*.cmake"
  fi
  local build=$build_root/release-win$bits
  echo "=== win$bits: building with $kit"
  rm -rf "$build"
  cmake -S "$project" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$kit" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPLUGIN_TESTS=$([ $test -eq 1 ] && echo ON || echo OFF) >/dev/null
  cmake --build "$build"
  if [ $test -eq 1 ]; then
    echo "=== win$bits: tests"
    ctest --test-dir "$build" --output-on-failure
  fi
  local name
  name=$(sed -n 's/^CMAKE_PROJECT_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ -f "$build/$name.exe" ] || fail "the build made no $build/$name.exe"
  local folder=$name-$version
  rm -rf "${stage:?}/$folder"
  mkdir "$stage/$folder"
  cp "$build/$name.exe" "$stage/$folder/$name.exe"
  chmod 755 "$stage/$folder/$name.exe"
  crlf <"$build/README.txt" >"$stage/$folder/README.txt"
  (cd "$stage/$folder" && sha256sum "$name.exe" README.txt) >"$stage/$folder/SHA256SUMS"
  zip_folder "$folder" "$out/$folder-win$bits.zip"
  echo "$out/$folder-win$bits.zip"
  echo "  SHA-256 $(sha256sum "$out/$folder-win$bits.zip" | cut -d' ' -f1)"
}

for kit in "${kits[@]}"; do release "$kit"; done
(cd "$out" && sha256sum -- *-"$version"-win*.zip) >"$out/SHA256SUMS"
echo "$out/SHA256SUMS"
