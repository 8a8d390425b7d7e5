#!/usr/bin/env bash
# Every relative link of the Markdown files named, [text](path) or
# [text](path#anchor), leads to a file or folder that exists beside the file
# that links, in the tree where the file lies (the repository, or an
# installed kit). Links with a scheme (https:, mailto:), anchors within the
# file and code blocks are not followed.
# usage: links-resolve.sh FILE.md...
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 FILE.md..." >&2; exit 2; }
status=0 links=0
for file in "$@"; do
  [ -f "$file" ] || { echo "links: $file does not exist" >&2; status=1; continue; }
  dir=$(dirname "$file")
  while IFS= read -r target; do
    target=${target#](}
    target=${target%)}
    case $target in
      ''|'#'*|*:*) continue ;;
    esac
    links=$((links + 1))
    path=${target%%#*}
    [ -e "$dir/$path" ] || { echo "links: $file links to $target, which is not there" >&2; status=1; }
  done < <(awk '/^```/ { fenced = !fenced; next } !fenced' "$file" | grep -o '](\([^)]*\))' || true)
done
[ $status = 0 ] && echo "links: $links relative links of $# files resolve"
exit $status
