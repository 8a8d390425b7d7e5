#!/usr/bin/env bash
# A plugin made from the template, from each of the kit's zips alone: the
# zips made by scripts/package.sh from this build, each unpacked alone into a
# fresh folder; zelmik-new-plugin "Hello Notes" from the unpacked kit; the
# plugin's release made twice, in two folders (the second with a space in its
# path), by its own scripts/release.sh, which builds it, runs its tests (the
# simulator session, the conformance check --strict, the imports) and zips
# it; the two releases byte for byte the same, their contents and sums, and
# the executable's imports, pointer size, manifest and version resource.
# Without 64-bit Wine the 64-bit plugin's tests cannot run: its release is
# made without them, and the test ends with exit code 77 (skipped) once the
# rest passed.
# usage: template-plugin.sh BUILD_DIR WINEPREFIX RESOURCE_TESTS_EXE
set -euo pipefail
build=$(cd "$1" && pwd) wineprefix=$2 resource_tests=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
work=$build/kit-template
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "template: $*" >&2; exit 1; }
have_wine64() { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null; }
windows() { printf 'Z:%s' "${1//\//\\}"; }

# kit    folder in the zip                manifest  objdump's name
kits=(
  "win32 ZelmikHostLink-$version         x86       i386"
  "win64 ZelmikHostLink-$version-win64   amd64     x86-64"
)
# The command that runs the plugin's tests: the simulator is 32-bit, a 64-bit
# plugin needs a 64-bit prefix.
wine_command() {
  case $1 in
    win32) echo "$root/scripts/wine-run.sh --prefix $wineprefix" ;;
    win64) echo "$root/scripts/wine-run.sh --prefix $build/wineprefix64 --arch win64" ;;
  esac
}

step "the kit's zips"
"$root/scripts/package.sh" --no-build --only kit --build-dir "$build" --out "$work/dist" >"$work/package.log" ||
  { cat "$work/package.log"; exit 1; }

plugin_version=$(head -n 1 "$root/hostlink/template/project/VERSION")
skipped=
for row in "${kits[@]}"; do
  read -r kit folder manifest_arch format <<<"$row"
  zip=$work/dist/ZelmikHostLink-$version-$kit.zip
  [ -f "$zip" ] || fail "package.sh made no $zip"
  mkdir -p "$work/$kit/unpacked"
  (cd "$work/$kit/unpacked" && cmake -E tar xf "$zip")
  prefix=$work/$kit/unpacked/$folder
  for program in bin/zelmik-new-plugin share/ZelmikHostLink/template/project/scripts/release.sh; do
    [ -x "$prefix/$program" ] || fail "the $kit kit's $program is not executable"
  done

  tests=(--no-test)
  if [ "$kit" = win32 ] || have_wine64; then
    tests=()
  else
    echo "template: SKIP: no 64-bit Wine here: the 64-bit plugin's release is made without its tests"
    skipped=1
  fi
  zips=()
  for place in "one" "other place"; do
    project=$work/$kit/$place/HelloNotes
    step "$kit: zelmik-new-plugin \"Hello Notes\" in $project, and its release"
    (cd "$work" && "$prefix/bin/zelmik-new-plugin" "Hello Notes" "$project")
    # The first release runs the tests, as the CI workflow does; the second
    # only has to give the same bytes.
    ZELMIK_WINE=$(wine_command "$kit") "$project/scripts/release.sh" --kit "$prefix" "${tests[@]}"
    [ ${#tests[@]} -gt 0 ] || tests=(--no-test)
    zips+=("$project/dist/HelloNotes-$plugin_version-$kit.zip")
  done

  step "$kit: the two releases"
  for release in "${zips[@]}"; do [ -f "$release" ] || fail "release.sh made no $release"; done
  cmp "${zips[0]}" "${zips[1]}" ||
    fail "the $kit releases made in two folders differ: $(sha256sum "${zips[@]}" | cut -d' ' -f1 | tr '\n' ' ')"
  dist=$(dirname "${zips[0]}")
  (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "dist/SHA256SUMS does not match the zip"
  mkdir "$work/$kit/release"
  (cd "$work/$kit/release" && cmake -E tar xf "${zips[0]}")
  listed=$(cd "$work/$kit/release" && find . | LC_ALL=C sort | tr '\n' ' ')
  [ "$listed" = ". ./HelloNotes-$plugin_version ./HelloNotes-$plugin_version/HelloNotes.exe ./HelloNotes-$plugin_version/README.txt ./HelloNotes-$plugin_version/SHA256SUMS " ] ||
    fail "the $kit release holds $listed"
  released=$work/$kit/release/HelloNotes-$plugin_version
  (cd "$released" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the release's SHA256SUMS does not match"
  readme=$(<"$released/README.txt")
  [[ $readme == "Hello Notes $plugin_version"$'\r'* ]] || fail "the release's README.txt does not begin with the name and version, in CRLF lines"
  exe=$released/HelloNotes.exe
  have=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format pei-//p')
  [ "$have" = "$format" ] || fail "the $kit HelloNotes.exe is $have code, not $format"
  "$root/scripts/check-imports.sh" "$exe"

  step "$kit: the executable's manifest and version resource"
  TEMPLATE_PLUGIN=$(windows "$exe") TEMPLATE_NAME="Hello Notes" TEMPLATE_ID=HelloNotes \
    TEMPLATE_VERSION=$plugin_version TEMPLATE_ARCH=$manifest_arch \
    bash "$root/tests/support/gtest-complete.sh" "$work/$kit/resources.xml" -- \
    "$root/scripts/wine-run.sh" --prefix "$wineprefix" "$resource_tests"
  echo "template: the $kit plugin was made, built, tested and released alike in two folders"
done
[ -z "$skipped" ] || exit 77
