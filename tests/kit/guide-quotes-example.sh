#!/usr/bin/env bash
# The guide's code is the example's code. Every fenced block of the guide
# that follows a line "<!-- from PATH -->" must be a run of lines of PATH
# (relative to the repository), the blocks of one file in the file's order
# and not overlapping, and together they must quote every line of each file
# named on the command line, blank lines between blocks apart.
# usage: guide-quotes-example.sh GUIDE ROOT FILE...
set -euo pipefail
guide=$1 root=$2
shift 2
status=0
fail() { echo "guide: $*" >&2; status=1; }

# Splits the guide into numbered blocks: $work/N.path holds the file named,
# $work/N.code the block's lines.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v work="$work" '
  fenced == 2 && /^```/ { fenced = 0; close(code); next }
  fenced == 2 { print > code; next }
  fenced == 1 { if (/^```/) { fenced = 2; printf "" > code } else { fenced = 0 }; next }
  match($0, /^<!-- from [^ ]+ -->$/) {
    n++; path = substr($0, 11, length($0) - 14)
    print path > (work "/" n ".path"); close(work "/" n ".path")
    code = work "/" n ".code"; fenced = 1
  }' "$guide"
blocks=$(find "$work" -name '*.path' | wc -l)
for ((n = 1; n <= blocks; n++)); do
  path=$(cat "$work/$n.path")
  [ -f "$work/$n.code" ] || fail "the mark \"from $path\" is not followed by a fenced block"
  [[ " $* " == *" $path "* ]] || fail "the guide quotes $path, which this check does not compare"
done

for file in "$@"; do
  mapfile -t lines <"$root/$file"
  covered=()
  next=0   # the next block of this file must start at or after this line
  quoted=0
  for ((n = 1; n <= blocks; n++)); do
    [ "$(cat "$work/$n.path")" = "$file" ] && [ -f "$work/$n.code" ] || continue
    quoted=$((quoted + 1))
    mapfile -t block <"$work/$n.code"
    found=-1
    for ((start = next; start + ${#block[@]} <= ${#lines[@]}; start++)); do
      match=1
      for ((i = 0; i < ${#block[@]}; i++)); do
        [ "${lines[start + i]}" = "${block[i]}" ] || { match=0; break; }
      done
      [ $match = 1 ] && { found=$start; break; }
    done
    if [ ${#block[@]} -eq 0 ] || [ $found -lt 0 ]; then
      fail "a block quoted from $file is not a run of its lines (after line $next): it begins \"${block[0]:-}\""
      continue
    fi
    for ((i = found; i < found + ${#block[@]}; i++)); do covered[i]=1; done
    next=$((found + ${#block[@]}))
  done
  [ $quoted -gt 0 ] || { fail "$file is not quoted"; continue; }
  # One report per run of lines left out.
  first=-1
  for ((i = 0; i <= ${#lines[@]}; i++)); do
    if ((i < ${#lines[@]})) && [ -z "${covered[i]:-}" ] && [ -n "${lines[i]// /}" ]; then
      ((first >= 0)) || first=$i
      last=$i
    elif ((first >= 0)); then
      fail "lines $((first + 1))-$((last + 1)) of $file are not quoted; the first: \"${lines[first]}\""
      first=-1
    fi
  done
done
[ $status = 0 ] && echo "guide: quotes $* whole and unchanged"
exit $status
