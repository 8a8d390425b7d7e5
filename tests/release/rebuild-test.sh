#!/usr/bin/env bash
# The reproducible build: the sources are copied to another folder and built
# there a second time, into another build folder, with the first build's
# settings and date. Resumora.exe must come out byte for byte the same, and
# so must the packages made from each build, the plugin's and the kit's two.
# usage: rebuild-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/release/rebuild
rm -rf "$work"
mkdir -p "$work/src"

# The sources as they are now (committed or not), without any build, the
# package folder or git: the copy also proves that no build needs git. The
# copy lies inside the work tree, where git would find the outer repository
# by looking upwards; GIT_CEILING_DIRECTORIES stops it at the copy.
excludes=(--exclude=./.git --exclude=./dist --exclude=./build --exclude='./build-*')
case $build/ in
  "$root"/*) excludes+=("--exclude=./${build#"$root"/}") ;;
esac
tar -C "$root" "${excludes[@]}" -cf - . | tar -C "$work/src" -xf -
nogit=(env GIT_CEILING_DIRECTORIES="$work")
if command -v git >/dev/null && "${nogit[@]}" git -C "$work/src" rev-parse --git-dir >/dev/null 2>&1; then
  echo "git still finds a repository from $work/src: the second build would not be one without git" >&2
  exit 1
fi

# The first build's package now, the second one's after that build: the
# two are made seconds apart, from files of different dates; the second one
# also in another time zone and with another umask, none of which may show.
# The package script finds the date itself (from git).
package() { (unset SOURCE_DATE_EPOCH && "$root/scripts/package.sh" --no-build --build-dir "$1" --out "$2" >/dev/null); }
package "$build" "$work/dist-1"

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
epoch=$(cached RESUMORA_SOURCE_DATE_EPOCH)
[ -n "$epoch" ] || { echo "no RESUMORA_SOURCE_DATE_EPOCH in $build/CMakeCache.txt" >&2; exit 1; }
. "$root/scripts/lib/build.sh"
(export GIT_CEILING_DIRECTORIES="$work" SOURCE_DATE_EPOCH=$epoch &&
  resumora_build "$work/src" "$work/build" -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" -- \
    --target Resumora zelmik-hostsim zelmik_hostlink zelmik_c zelmik_c_msvc_lib hostlink_x86_64 >/dev/null)

(umask 077 && TZ=Pacific/Kiritimati package "$work/build" "$work/dist-2")

first=$build/bin/Resumora.exe second=$work/build/bin/Resumora.exe
status=0
if cmp -s "$first" "$second"; then
  echo "ok   Resumora.exe is the same in both builds: $(sha256sum "$first" | cut -d' ' -f1)"
else
  echo "FAIL Resumora.exe differs between $first and $second:"
  echo "     $(cmp -l "$first" "$second" | wc -l) bytes differ (sizes $(stat -c %s "$first") and $(stat -c %s "$second")); the first ones (offset, octal bytes):"
  # cmp fails when the files differ (head may also cut it short): the report
  # goes on to the package either way.
  cmp -l "$first" "$second" | head -n 8 | sed 's/^/       /' || true
  status=1
fi

version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
for zip in "Resumora-$version-win32.zip" "ZelmikHostLink-$version-win32.zip" "ZelmikHostLink-$version-win64.zip"; do
  zip1=$work/dist-1/$zip zip2=$work/dist-2/$zip
  if cmp -s "$zip1" "$zip2"; then
    echo "ok   $zip is the same from both builds: $(sha256sum "$zip1" | cut -d' ' -f1)"
  else
    echo "FAIL the two $zip differ: $(cmp -l "$zip1" "$zip2" | wc -l) bytes, from offset $(cmp "$zip1" "$zip2" | awk '{print $5}')"
    status=1
  fi
done
[ $status -eq 0 ] && rm -rf "$work"
exit $status
