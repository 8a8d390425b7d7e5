#!/usr/bin/env bash
# The C interface's guide against zelmik_c.h: every signature in backticks
# at the start of a table row is a declaration of the header, word for word
# (without its macros ZELMIK_C_API and ZELMIK_CALL, whitespace aside), every
# function of the header has a row, and the events table names the members
# of zelmik_events in their order.
# usage: guide-matches-header.sh C-INTERFACE.md zelmik_c.h
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 C-INTERFACE.md zelmik_c.h" >&2; exit 2; }
guide=$1 header=$2
status=0
fail() { echo "guide: $*" >&2; status=1; }

# The header as one line of declarations: comments and macros out, spaces squeezed.
declarations=$(sed -e ':a' -e '/\/\*/{/\*\//!{N;ba}}' -e 's|/\*.*\*/||g' "$header" |
  sed -e 's/ZELMIK_C_API //g' -e 's/ZELMIK_CALL //g' | tr '\n\t' '  ' | tr -s ' ' |
  sed -e 's/( /(/g' -e 's/ )/)/g')
functions=$(grep -oE '[ *]zelmik_[a-z0-9_]+\(' <<<"$declarations" | sed -E 's/^[ *]//; s/\($//' | sort -u)
[ -n "$functions" ] || { echo "guide: no functions found in $header" >&2; exit 1; }

mapfile -t signatures < <(grep -o '^| `[^`]*`' "$guide" | grep '(' | sed -e 's/^| `//' -e 's/`$//')
[ ${#signatures[@]} -gt 0 ] || fail "no signatures in $guide"
for signature in "${signatures[@]}"; do
  [[ $declarations == *"$(tr -s ' ' <<<"$signature");"* ]] || fail "\"$signature\" is declared nowhere in $header"
done
for name in $functions; do
  grep -qE "[ *]$name\(" <<<"$(printf '%s\n' "${signatures[@]}")" || fail "$name has no row"
done

# The events: the struct's members in order, and the table's first column.
members=$(sed -n '/^typedef struct zelmik_events {/,/^} zelmik_events;/p' "$header" |
  grep -oE '\(ZELMIK_CALL \*[a-z_]+\)' | sed -E 's/.*\*([a-z_]+)\)/\1/')
rows=$(sed -n '/^| Member | C++ event |/,/^$/p' "$guide" | grep -oE '^\| `[a-z_]+`' | sed -E 's/^\| `([a-z_]+)`/\1/')
[ "$(wc -l <<<"$members")" -eq 12 ] || fail "zelmik_events has $(wc -l <<<"$members") members, not the twelve events"
[ "$rows" = "$members" ] || fail "the events table names
$rows
instead of the members of zelmik_events
$members"
[ $status -eq 0 ] && echo "guide: ${#signatures[@]} signatures, every one the header's, for $(wc -w <<<"$functions") functions, and the twelve events"
exit $status
