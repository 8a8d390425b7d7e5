#!/usr/bin/env bash
# zelmik.dll and its import libraries against zelmik_c.h: the DLL exports
# exactly the header's functions, each under its plain name; the MinGW
# import library and zelmik.lib (a COFF import library, as MSVC's linker
# reads it) both import them from zelmik.dll, under exactly the symbols that
# the header's declarations make a compiler ask for (with their "@N" in a
# 32-bit program, where every function is __stdcall).
# usage: exports-match-header.sh COMPILER HEADER DLL MINGW_IMPORT_LIBRARY ZELMIK.LIB
#   COMPILER  the C compiler of the DLL's pointer size (i686-w64-mingw32-gcc-posix, ...)
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 COMPILER HEADER DLL MINGW_IMPORT_LIBRARY ZELMIK.LIB" >&2; exit 2; }
compiler=$1 dll=$3 implib=$4 lib=$5
header=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
prefix=${compiler%-gcc*}
status=0
fail() { echo "exports: $*" >&2; status=1; }
for tool in "$compiler" "$prefix-objdump" "$prefix-nm" llvm-readobj; do
  command -v "$tool" >/dev/null || { echo "exports: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The header's functions, its comments (and the code of its quick start) aside.
# (Both branches of each #if are kept, so it warns of macros defined twice.)
"$compiler" -fpreprocessed -E -P -x c "$header" >"$work/header.i" 2>/dev/null
declared=$(grep -oE 'ZELMIK_CALL zelmik_[a-z0-9_]+\(' "$work/header.i" | sed 's/^ZELMIK_CALL //; s/($//' | LC_ALL=C sort)
[ -n "$declared" ] || { echo "exports: no functions found in $header" >&2; exit 1; }

# The export table: the names of its [Ordinal/Name Pointer] Table.
exported=$("$prefix-objdump" -p "$dll" | awk '
  /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^$/ { on = 0 }
  on && /^\t\[ *[0-9]+\] / { print $NF }' | LC_ALL=C sort)
[ "$exported" = "$declared" ] || fail "$dll exports
$(diff <(echo "$declared") <(echo "$exported") | grep '^[<>]' | sed 's/^</  missing:/; s/^>/  not in the header:/')"

# What a caller compiled against the header imports: every function's
# address, read at run time through the header's declarations, leaves one
# undefined __imp_ symbol per function in the object file.
{
  echo "#include \"$header\""
  echo "void *volatile slot;"
  echo "void use(void) {"
  sed 's/.*/  slot = (void *)&;/' <<<"$declared"
  echo "}"
} >"$work/caller.c"
"$compiler" -c "$work/caller.c" -o "$work/caller.o"
wanted=$("$prefix-nm" -u "$work/caller.o" | awk '$NF ~ /__imp_/ { print $NF }' | LC_ALL=C sort)
[ "$(wc -l <<<"$wanted")" -eq "$(wc -l <<<"$declared")" ] || fail "the caller asks for
$wanted"

given=$("$prefix-nm" -g "$implib" | awk 'NF >= 2 && $(NF-1) == "I" && $NF ~ /__imp_/ { print $NF }' | LC_ALL=C sort)
[ "$given" = "$wanted" ] || fail "$implib gives
$(diff <(echo "$wanted") <(echo "$given") | grep '^[<>]' | sed 's/^</  missing:/; s/^>/  not asked for:/')"

# zelmik.lib: one COFF import member per function, each naming zelmik.dll,
# under the symbol a caller asks for, and importing the function's plain
# name: the name type says how the linker makes that name of the symbol.
members=$(llvm-readobj "$lib" 2>&1) || fail "llvm-readobj cannot read $lib: $members"
summary=$(awk '
  /^File: / { file = $2 }
  /^Format: COFF-import-file/ { if (file != "zelmik.dll") print "bad: a member names " file }
  /^Name type: / { type = $3 }
  /^Symbol: __imp_/ {
    symbol = $2; print "symbol", symbol
    name = substr(symbol, 7)
    if (type == "noprefix" || type == "undecorate") sub(/^[_@?]/, "", name)
    if (type == "undecorate") sub(/@.*$/, "", name)
    if (type != "name" && type != "noprefix" && type != "undecorate") print "bad: a member imports by " type
    print "imports", name
  }' <<<"$members")
bad=$(sed -n 's/^bad: //p' <<<"$summary" | sort -u)
[ -z "$bad" ] || fail "$lib: $bad"
lib_symbols=$(sed -n 's/^symbol //p' <<<"$summary" | LC_ALL=C sort)
[ "$lib_symbols" = "$wanted" ] || fail "$lib gives
$(diff <(echo "$wanted") <(echo "$lib_symbols") | grep '^[<>]' | sed 's/^</  missing:/; s/^>/  not asked for:/')"
imported=$(sed -n 's/^imports //p' <<<"$summary" | LC_ALL=C sort)
[ "$imported" = "$declared" ] || fail "$lib imports from zelmik.dll
$(diff <(echo "$declared") <(echo "$imported") | grep '^[<>]' | sed 's/^</  missing:/; s/^>/  not exported:/')"

[ $status -eq 0 ] && echo "exports: $(wc -l <<<"$declared") functions, exported and imported as the header declares them"
exit $status
