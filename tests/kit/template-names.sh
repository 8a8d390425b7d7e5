#!/usr/bin/env bash
# zelmik-new-plugin from the installed kit: which names it takes and the
# file name each makes, which it refuses and with what reason, the folders it
# refuses to write into, and a project with every placeholder filled in.
# usage: template-names.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$build/kit-template-names
rm -rf "$work"
mkdir -p "$work/run"
fail() { echo "template-names: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$work/kit" >/dev/null
new=$work/kit/bin/zelmik-new-plugin

# NAME | the executable's name, or "refused: " and a piece of the reason
long=$(printf 'A%.0s' {1..65})
cases="
Hello Notes|HelloNotes
switch-log|SwitchLog
my_plugin 2|MyPlugin2
X|X
|refused: zelmik-new-plugin NAME [FOLDER]
Ünïcode Notes|refused: ASCII
Notes!|refused: ASCII
a/b|refused: ASCII
Say \"hi\"|refused: ASCII
3D Notes|refused: start with a letter
Hello  Notes|refused: two in a row
Hello |refused: ends with a separator
Con|refused: keeps for a device
lpt1|refused: keeps for a device
$long|refused: at most 64
"
n=0
while IFS='|' read -r name expected; do
  [ -n "$name$expected" ] || continue
  n=$((n + 1))
  folder=$work/run/$n
  mkdir "$folder"
  rc=0
  output=$(cd "$folder" && "$new" "$name" 2>&1) || rc=$?
  case $expected in
    refused:*)
      reason=${expected#refused: }
      [ $rc -ne 0 ] || fail "took the name '$name'"
      [[ $output == *"$reason"* ]] || fail "refused '$name' without saying '$reason':
$output"
      [ -z "$(ls "$folder")" ] || fail "refused '$name' but wrote $(ls "$folder")" ;;
    *)
      [ $rc -eq 0 ] || fail "refused the name '$name':
$output"
      project=$folder/$expected
      [ -f "$project/CMakeLists.txt" ] || fail "'$name' made no $project/CMakeLists.txt"
      grep -qxF "project($expected VERSION \${plugin_version} LANGUAGES CXX RC)" "$project/CMakeLists.txt" ||
        fail "'$name' did not make the project $expected"
      grep -qxF "set(PLUGIN_DISPLAY_NAME \"$name\")" "$project/CMakeLists.txt" ||
        fail "'$name' is not the plugin's name in its CMakeLists.txt" ;;
  esac
done <<<"$cases"

# Every placeholder of the template is filled in; what is left for CMake is
# in the project's own .in files only.
left=$(grep -rlE '@(PLUGIN_NAME|PLUGIN_ID|PLUGIN_YEAR|KIT_VERSION)@' "$work/run/1/HelloNotes" || true)
[ -z "$left" ] || fail "placeholders left in $left"
[ -x "$work/run/1/HelloNotes/scripts/release.sh" ] || fail "scripts/release.sh is not executable"
[ -f "$work/run/1/HelloNotes/.github/workflows/release.yml" ] || fail "no CI workflow"
[ -f "$work/run/1/HelloNotes/.gitignore" ] || fail "no .gitignore"

# FOLDER: made when missing, taken when empty, refused when it holds anything
# or is a file; more than two arguments is a usage error.
"$new" "Hello Notes" "$work/made/deep" 2>/dev/null && [ -f "$work/made/deep/CMakeLists.txt" ] ||
  fail "did not make a missing FOLDER"
mkdir "$work/empty" && "$new" "Hello Notes" "$work/empty" 2>/dev/null && [ -f "$work/empty/CMakeLists.txt" ] ||
  fail "did not write into an empty FOLDER"
mkdir "$work/full" && touch "$work/full/.keep"
output=$("$new" "Hello Notes" "$work/full" 2>&1) && fail "wrote into a folder that holds a file"
[[ $output == *"is not empty"* ]] || fail "refused a full folder without saying why: $output"
touch "$work/file"
output=$("$new" "Hello Notes" "$work/file" 2>&1) && fail "took a file for FOLDER"
[[ $output == *"is a file"* ]] || fail "refused a file for FOLDER without saying why: $output"
rc=0
"$new" Hello "$work/x" extra 2>/dev/null || rc=$?
[ $rc -eq 2 ] || fail "three arguments gave exit code $rc instead of 2"
echo "template-names: $n names, and the folders, as expected"
