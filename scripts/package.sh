#!/usr/bin/env bash
# Makes the release package dist/Resumora-<version>-win32.zip: Resumora.exe,
# the user's README, the licence, the notices of what is linked in
# statically, and SHA256SUMS of those four, in a folder Resumora-<version>.
# The zip is reproducible like the executable: every file in it has the
# sources' date (cmake/SourceDateEpoch.cmake), owner 0 and fixed permissions,
# so two packages of the same sources are the same bytes.
#
# usage: package.sh [--build-dir DIR] [--out DIR] [--no-build]
#   --build-dir DIR  the build to package (default: $BUILD_DIR or build/)
#   --out DIR        where the zip goes (default: dist/)
#   --no-build       package the build as it is instead of building it first
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$root/dist
build_first=1
usage() { echo "usage: $0 [--build-dir DIR] [--out DIR] [--no-build]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) [ $# -ge 2 ] && [ -n "$2" ] || usage; build=$2; shift 2 ;;
    --out) [ $# -ge 2 ] && [ -n "$2" ] || usage; out=$2; shift 2 ;;
    --no-build) build_first=0; shift ;;
    *) usage ;;
  esac
done

version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "package: VERSION holds '$version', not a version" >&2; exit 1; }
name=Resumora-$version

# A release is an optimized build (the project's default).
if [ $build_first -eq 1 ]; then
  "$root/scripts/install-deps.sh"
  . "$root/scripts/lib/build.sh"
  resumora_build "$root" "$build" -DCMAKE_BUILD_TYPE=Release -- --target Resumora
fi
exe=$build/bin/Resumora.exe
[ -f "$exe" ] || { echo "package: $exe is missing: build first, or leave out --no-build" >&2; exit 1; }
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
case $type in
  ""|Release) ;;
  *) echo "package: $build is a $type build; a release is made from a Release build" >&2; exit 1 ;;
esac
"$root/scripts/check-imports.sh" "$exe" >/dev/null

# One date for every file, and DOS times (which zip stores in local time) in UTC.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(cmake -P "$root/cmake/SourceDateEpoch.cmake")}
export SOURCE_DATE_EPOCH TZ=UTC

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir "$dir"

# Text for Windows users: CRLF, which Windows 7's Notepad needs.
crlf() { sed 's/\r$//; s/$/\r/'; }

# The licence texts of the statically linked runtime, from the Debian
# packages that this machine built Resumora.exe with.
package_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || { echo "package: Debian package $1 is not installed" >&2; exit 1; }
}
notices() {
  local mingw=mingw-w64-i686-dev gcc=g++-mingw-w64-i686-posix
  local mingw_copyright=/usr/share/doc/$mingw/copyright gcc_copyright=/usr/share/doc/$gcc/copyright
  local mingw_version gcc_version exception
  mingw_version=$(package_version $mingw)
  gcc_version=$(package_version $gcc)
  for f in "$mingw_copyright" "$gcc_copyright"; do
    [ -f "$f" ] || { echo "package: $f is missing" >&2; exit 1; }
  done
  exception=$(awk '/^GCC RUNTIME LIBRARY EXCEPTION$/ { on = 1 } on { print } on && /^requirements of the license of GCC\.$/ { exit }' "$gcc_copyright")
  [ -n "$exception" ] || { echo "package: no GCC Runtime Library Exception in $gcc_copyright" >&2; exit 1; }
  cat <<EOF
Third-party software in Resumora.exe
====================================

Resumora.exe is linked statically. Besides Resumora's own code (MIT licence,
LICENSE.txt) it holds parts of the runtime of its compiler, MinGW-w64 GCC for
32-bit Windows, as installed from Debian packages on the machine that built
this package:

1. The MinGW-w64 runtime: the program's start-up code and C runtime support
   (crt2.o, libmingw32, libmingwex, libmoldname), from the Debian package
   $mingw $mingw_version. Its licence is "Files: *" (ZPL-2.1) and the
   "mingw-w64-crt/..." entries of the text in part A.

2. winpthreads (libwinpthread), the MinGW-w64 project's POSIX threads
   library, from the same package. Its licence is the
   "mingw-w64-libraries/winpthreads/..." entries of part A (expat, that is
   MIT, and BSD-3-clause for parts).

3. The GCC runtime libraries libgcc and libstdc++, from the Debian package
   $gcc $gcc_version: the GNU General Public License version 3 with the
   GCC Runtime Library Exception 3.1, which lets programs compiled with GCC
   be distributed under terms of their own. The exception is part B.

Part A is Debian's copyright file of $mingw, copied unchanged from
$mingw_copyright. Part B is copied unchanged
from $gcc_copyright.


A. $mingw_copyright
------------------------------------------------------------------------------

EOF
  cat "$mingw_copyright"
  cat <<EOF


B. The GCC Runtime Library Exception, from $gcc_copyright
------------------------------------------------------------------------------

EOF
  echo "$exception"
}

cp "$exe" "$dir/Resumora.exe"
sed "s/@VERSION@/$version/g" "$root/plugin/resources/README.txt" | crlf > "$dir/README.txt"
crlf < "$root/LICENSE" > "$dir/LICENSE.txt"
notices | crlf > "$dir/THIRD-PARTY-NOTICES.txt"
files=(Resumora.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
(cd "$dir" && sha256sum "${files[@]}") > "$dir/SHA256SUMS"
files+=(SHA256SUMS)
chmod 644 "$dir"/*
chmod 755 "$dir/Resumora.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$dir"/* "$dir"

# cmake -E tar takes every time from SOURCE_DATE_EPOCH, but each entry's
# owner from the file: seen from a user namespace of its own, the caller's
# files belong to 0:0, whoever runs this.
archive=(cmake -E tar cf "$stage/$name-win32.zip" --format=zip "${files[@]/#/$name/}")
if [ "$(id -u)" -ne 0 ] && unshare --map-root-user true 2>/dev/null; then
  (cd "$stage" && unshare --map-root-user "${archive[@]}")
else
  [ "$(id -u)" -eq 0 ] || echo "package: note: no user namespace here; the zip records owner $(id -u):$(id -g)" >&2
  (cd "$stage" && "${archive[@]}")
fi
mkdir -p "$out"
mv "$stage/$name-win32.zip" "$out/"
zip=$(cd "$out" && pwd)/$name-win32.zip

echo "$zip"
for f in "${files[@]}"; do
  printf '  %-24s %8d bytes\n' "$f" "$(stat -c %s "$dir/$f")"
done
echo "SHA-256 of the package: $(sha256sum "$zip" | cut -d' ' -f1)"
echo "SHA-256 of Resumora.exe: $(sha256sum "$dir/Resumora.exe" | cut -d' ' -f1)"
