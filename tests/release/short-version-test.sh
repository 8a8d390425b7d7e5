#!/usr/bin/env bash
# A VERSION of fewer than three numbers (a release "1.1", say) still builds:
# the numbers the resources are made from are filled with 0, so windres sees
# FILEVERSION 1, 1, 0, 0 and the manifests name 1.1.0.0. The sources are
# copied (VERSION is the copy's own) and only the resources are built.
# usage: short-version-test.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/release/short-version
rm -rf "$work"
mkdir -p "$work/src" || exit 1

excludes=(--exclude=./.git --exclude=./dist --exclude=./build --exclude='./build-*')
case $build/ in
  "$root"/*) excludes+=("--exclude=./${build#"$root"/}") ;;
esac
tar -C "$root" "${excludes[@]}" -cf - . | tar -C "$work/src" -xf - || exit 1

failed=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
has_line() { grep -qxF "$2" "$1" || { echo "  no line '$2' in $1"; false; }; }

# VERSION: major minor patch as the resources must have them
cases=("1.1:1 1 0" "3:3 0 0" "2.4.6:2 4 6")
for c in "${cases[@]}"; do
  version=${c%%:*}
  read -r major minor patch <<<"${c#*:}"
  echo "$version" >"$work/src/VERSION"
  out=$work/build-$version
  check "VERSION $version: the resources build" bash -c '
    SOURCE_DATE_EPOCH=1767225600 cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/toolchain-mingw-i686.cmake" >"$2.log" 2>&1 &&
      cmake --build "$2" --target resumora_resources >>"$2.log" 2>&1 || { grep -iE "error|warning" "$2.log" | head -n 8; false; }' - "$work/src" "$out"
  header=$out/plugin/resources/ResumoraVersion.h
  for n in MAJOR:$major MINOR:$minor PATCH:$patch; do
    check "VERSION $version: RESUMORA_VERSION_${n%%:*} is ${n#*:}" has_line "$header" "#define RESUMORA_VERSION_${n%%:*} ${n#*:}"
  done
  check "VERSION $version: the version string is \"$version\"" has_line "$header" "#define RESUMORA_VERSION_STRING \"$version\""
  check "VERSION $version: the manifest names $major.$minor.$patch.0" \
    grep -qF "name=\"Resumora\" version=\"$major.$minor.$patch.0\"" "$out/plugin/resources/Resumora.manifest"
done

[ $failed -eq 0 ] && rm -rf "$work"
exit $failed
