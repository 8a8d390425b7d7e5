#!/usr/bin/env bash
# Every C and C++ source of the tree (the files git tracks) is as
# clang-format 14 formats it with the tree's .clang-format; names each one
# that is not, with clang-format's first complaint. To mend one:
#   clang-format-14 -i FILE
# usage: format-test.sh SOURCE_DIR
set -uo pipefail
root=$(cd "$1" && pwd)

# Other versions of clang-format format the same style differently.
format=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && [[ $("$candidate" --version) =~ version\ 14\. ]]; then
    format=$candidate
    break
  fi
done
[ -n "$format" ] || { echo "FAIL clang-format 14 is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -f "$root/.clang-format" ] || { echo "FAIL $root/.clang-format is missing"; exit 1; }

# The check itself must see a badly formatted file as one.
if printf 'int  f( ){return 0;}\n' | "$format" --dry-run --Werror --assume-filename="$root/check.cpp" >/dev/null 2>&1; then
  echo "FAIL $format --dry-run --Werror passes a badly formatted file: the check cannot fail"
  exit 1
fi

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git -C "$root" ls-files -- '*.c' '*.cpp' '*.h' '*.inl')
else
  files=$(cd "$root" && find . -path ./build -prune -o -path './build-*' -prune -o -path ./dist -prune -o \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.inl' \) -print | sed 's|^\./||')
fi
[ -n "$files" ] || { echo "FAIL no sources found in $root"; exit 1; }

# One run for all: clang-format names each place that it would change as
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
count=$(wc -l <<< "$files")
complaints=$(cd "$root" && tr '\n' '\0' <<< "$files" | xargs -0 "$format" --dry-run --Werror 2>&1)
status=$?
unformatted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<< "$complaints" |
  sed 's/:.*//' | sort -u)
if [ -n "$unformatted" ]; then
  while read -r file; do
    echo "FAIL $file is not formatted: first at line $(grep -m1 -oE "^$file:[0-9]+" <<< "$complaints" | sed 's/.*://')"
  done <<< "$unformatted"
  echo "$(wc -l <<< "$unformatted") of $count sources are not formatted: clang-format-14 -i FILE"
  exit 1
fi
# A failure that names no file (an unreadable file, a broken .clang-format).
[ $status -eq 0 ] || { echo "FAIL $format failed:"; echo "$complaints" | head -n 5; exit 1; }
echo "ok   $count sources, each as .clang-format has it"
