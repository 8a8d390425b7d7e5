#!/usr/bin/env bash
# The guide's commands work as written. Each indented shell block of the
# guide that follows a line "<!-- run: PLACE... -->" runs, in the guide's
# order, with bash -e, in each place that the line names:
#   clone  the root of a copy of this repository's sources, with the
#          repository's guide;
#   kit    an empty folder, with the kit's 32-bit zip unpacked alone as
#          $HOME/zelmik-kit, and the kit's own copy of the guide.
# Each place has a home of its own ($HOME) and runs Windows programs through
# scripts/wine-run.sh (ZELMIK_WINE). A block that runs cmake without such a
# line fails the test: no build command of the guide goes untried.
# usage: guide-commands.sh BUILD_DIR WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd) wineprefix=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
work=$build/kit-guide
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "guide-commands: $*" >&2; exit 1; }

# blocks GUIDE DIR: DIR/N.sh, the guide's Nth runnable block without its
# indentation, and DIR/N.where, the places its line names.
blocks() {
  mkdir -p "$2"
  awk -v dir="$2" '
    function finish() {
      if (lines != "") {
        if (where == "" && lines ~ /(^|\n)cmake /) {
          print "a block runs cmake but says nowhere where it runs (<!-- run: ... -->):\n" lines > "/dev/stderr"
          bad = 1
        } else if (where != "") {
          n++
          printf "%s", lines > (dir "/" n ".sh"); close(dir "/" n ".sh")
          print where > (dir "/" n ".where"); close(dir "/" n ".where")
        }
      }
      lines = ""; where = ""
    }
    /^```/ { finish(); fenced = !fenced; next }
    fenced { next }
    /^<!-- run: .* -->$/ { finish(); where = substr($0, 11, length($0) - 14); next }
    /^    / { lines = lines substr($0, 5) "\n"; next }
    /^$/ { if (lines != "") finish(); next }
    { finish() }
    END { finish(); exit bad }' "$1" || fail "$1 has a build command that this test does not run"
  [ -n "$(ls "$2")" ] || fail "$1 has no block to run"
}

# run PLACE GUIDE FOLDER HOME: every block of GUIDE that runs in PLACE, in FOLDER.
run() {
  local place=$1 guide=$2 folder=$3 home=$4 n
  blocks "$guide" "$work/$place-blocks"
  for ((n = 1; ; n++)); do
    [ -f "$work/$place-blocks/$n.sh" ] || break
    [[ " $(cat "$work/$place-blocks/$n.where") " == *" $place "* ]] || continue
    step "$place: $(head -n 1 "$work/$place-blocks/$n.sh")"
    (cd "$folder" && env HOME="$home" ZELMIK_WINE="$root/scripts/wine-run.sh --prefix $wineprefix" \
       GIT_CEILING_DIRECTORIES="$work" bash -e "$work/$place-blocks/$n.sh") >"$work/$place-$n.log" 2>&1 ||
      { tail -n 40 "$work/$place-$n.log"; fail "in the $place, the guide's block $n fails (above; $work/$place-$n.log)"; }
  done
}

step "a clone: the sources without any build, the package folder or git"
mkdir -p "$work/clone" "$work/clone-home"
excludes=(--exclude=./.git --exclude=./dist --exclude=./build --exclude='./build-*')
case $build/ in
  "$root"/*) excludes+=("--exclude=./${build#"$root"/}") ;;
esac
tar -C "$root" "${excludes[@]}" -cf - . | tar -C "$work/clone" -xf -
run clone "$work/clone/hostlink/README.md" "$work/clone" "$work/clone-home"
[ -f "$work/clone/build/SwitchLog.exe" ] || fail "the clone's blocks built no build/SwitchLog.exe"

step "the kit's zip, unpacked alone as \$HOME/zelmik-kit"
"$root/scripts/package.sh" --no-build --only kit --build-dir "$build" --out "$work/dist" >"$work/package.log" ||
  { cat "$work/package.log"; exit 1; }
mkdir -p "$work/kit-home" "$work/kit"
(cd "$work/kit-home" && cmake -E tar xf "$work/dist/ZelmikHostLink-$version-win32.zip")
mv "$work/kit-home/ZelmikHostLink-$version" "$work/kit-home/zelmik-kit"
run kit "$work/kit-home/zelmik-kit/share/doc/ZelmikHostLink/README.md" "$work/kit" "$work/kit-home"
[ -f "$work/kit/build/SwitchLog.exe" ] || fail "the kit's blocks built no build/SwitchLog.exe"
echo "guide-commands: every runnable block of the guide ran, from a clone and from the kit's zip"
