#!/usr/bin/env bash
# No shell script of the tree pipes a command into `grep -q`. Under `set -o
# pipefail` that pipeline fails at random: grep -q exits at its first match,
# and the command still writing gets SIGPIPE, whose status then becomes the
# pipeline's. Give grep the text instead: grep -q PATTERN <<<"$(command)".
# Names every line that does it.
# usage: early-exit-pipes-test.sh SOURCE_DIR
set -uo pipefail
root=$(cd "$1" && pwd)

# A pipe (not ||) whose consumer is grep with -q or --quiet among its flags.
pattern='(^|[^|])\|[[:space:]]*(command[[:space:]]+)?grep([[:space:]]+-[A-Za-z]+)*[[:space:]]+(-[A-Za-z]*q[A-Za-z]*|--quiet|--silent)([[:space:]]|$)'

# The check itself must see the pattern it is for, and pass its cures (the
# pipe is spliced in, so that this file does not hold what it looks for).
p='|'
for bad in "printf x $p grep -q x" "a${p}grep -Eq x" "cmd $p grep -E -q x" "x $p grep --quiet y"; do
  grep -qE "$pattern" <<<"$bad" || { echo "FAIL the check misses: $bad"; exit 1; }
done
for good in 'grep -q x <<<"$y"' 'a || grep -q x f' 'a | grep -c x'; do
  ! grep -qE "$pattern" <<<"$good" || { echo "FAIL the check takes for a fault: $good"; exit 1; }
done

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git -C "$root" ls-files -- '*.sh' '*.bash')
else
  mapfile -t files < <(cd "$root" && find . -path ./build -prune -o -path ./dist -prune -o \
    \( -name '*.sh' -o -name '*.bash' \) -type f -print | sed 's|^\./||')
fi
[ ${#files[@]} -gt 0 ] || { echo "FAIL no shell script found under $root"; exit 1; }

status=0
for file in "${files[@]}"; do
  # Comment lines may name the pattern, as this file does.
  while IFS= read -r hit; do
    echo "FAIL $file:$hit: a pipe into grep -q"
    status=1
  done < <(grep -nE "$pattern" "$root/$file" | grep -vE '^[0-9]+:[[:space:]]*#')
done
[ $status = 0 ] && echo "early-exit pipes: none in ${#files[@]} shell scripts"
exit $status
