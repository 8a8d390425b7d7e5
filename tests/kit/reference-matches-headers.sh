#!/usr/bin/env bash
# The reference's signatures are the headers': every signature in backticks
# at the start of a table row of REFERENCE.md is a declaration of the
# headers, word for word (whitespace and the comment marks around parameter
# names aside), and every public operation of Zelmik, every event of
# ZelmikEvents, RunMessageLoop and EndModalLoops has a row.
# usage: reference-matches-headers.sh REFERENCE.md INCLUDE_DIR
set -euo pipefail
reference=$1 include=$2/zelmik
status=0
fail() { echo "reference: $*" >&2; status=1; }

# One line of declarations: comments out, /*ID*/ as ID, spaces squeezed.
flatten() {
  sed -e 's|//.*$||' -e 's|/\*\([A-Za-z]*\)\*/|\1|g' "$@" | tr '\n' ' ' | tr -s ' \t' '  ' |
    sed -e 's/( /(/g' -e 's/ )/)/g'
}
headers=$(flatten "$include/Zelmik.h" "$include/ZelmikEvents.h" "$include/MessageLoop.h")

mapfile -t signatures < <(grep -o '^| `[^`]*`' "$reference" | grep '(' | sed -e 's/^| `//' -e 's/`$//')
[ ${#signatures[@]} -gt 0 ] || fail "no signatures in $reference"
for signature in "${signatures[@]}"; do
  flat=$(tr -s ' ' <<<"$signature")
  [[ $headers == *"$flat"* ]] || fail "\"$signature\" is declared nowhere in the headers"
done

# The names that need a row: Zelmik's public operations (up to its private
# part), the events, and the message loop.
public=$(flatten "$include/Zelmik.h" | sed -e 's/.*class Zelmik {//' -e 's/ private:.*//')
mapfile -t names < <(
  { grep -oE '(^|[ *&:])[A-Za-z]+\(' <<<"$public" | sed -E 's/^[ *&:]//; s/\($//'
    flatten "$include/ZelmikEvents.h" | grep -oE 'virtual void [A-Za-z]+' | sed 's/virtual void //'
    echo RunMessageLoop; echo EndModalLoops; } |
    grep -vxE 'Zelmik|operator|Deleter|Ptr|unique_ptr|function|void|Diagnostics' | sort -u)
for name in "${names[@]}"; do
  grep -qE "(^|[ *&:])$name\(" <<<"$(printf '%s\n' "${signatures[@]}")" || fail "$name has no row"
done
[ $status = 0 ] && echo "reference: ${#signatures[@]} signatures, every one the headers', for ${#names[@]} names"
exit $status
