#!/usr/bin/env bash
# The Rust example (examples/rust-switch-log), a 64-bit plugin on zelmik.dll:
# its declarations against the C header, then Debian's rustc building a
# program that runs in a 64-bit Wine prefix, the host link built alone for
# 64-bit and installed, the example built against it with zelmik.dll beside
# it, and the example under the 32-bit simulator: the script and the log of
# the C++ example, which it must pass alike, and the conformance check,
# --strict. Without Debian's rustc and its Windows standard library, or
# without 64-bit Wine, it is skipped (exit code 77) and says which is missing.
# usage: rust-example.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
example=$root/examples/rust-switch-log
work=$build/rust64
rustc=/usr/bin/rustc
target=x86_64-pc-windows-gnu
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "rust: $*" >&2; exit 1; }
skip() { echo "rust: SKIP: $*"; exit 77; }

step "the Rust declarations are the header's"
# Every function of the header, by name; the events' fields in the header's
# order, which is their layout.
header=$root/hostlink/include/zelmik/zelmik_c.h
functions() { grep -o "$1" "$2" | grep -o 'zelmik_[a-z_]*' | sort; }
diff <(functions 'ZELMIK_CALL zelmik_[a-z_]*(' "$header") <(functions 'pub fn zelmik_[a-z_]*(' "$example/zelmik.rs") ||
  fail "zelmik.rs (>) and zelmik_c.h (<) declare different functions"
fields() { sed -n "/$2/,/$3/p" "$1" | grep -oP "$4"; }
diff <(fields "$header" '^typedef struct zelmik_events' '} zelmik_events;' '\(ZELMIK_CALL \*\K[a-z_]+') \
     <(fields "$example/zelmik.rs" '^pub struct zelmik_events' '^}' 'pub \K[a-z_]+(?=:)') ||
  fail "the events of zelmik.rs (>) and zelmik_c.h (<) differ, or lie in another order"
constants() { grep -oP "$1" "$2" | tr -d ' ' | sort; }
diff <(constants '^#define \KZELMIK_[A-Z_]+ +[0-9]+' "$header" | sed 's/\([A-Z_]*\)/\1=/') \
     <(constants '^pub const \KZELMIK_[A-Z_]+: [a-z0-9]+ = [0-9]+' "$example/zelmik.rs" | sed 's/:[a-z0-9]*//') ||
  fail "the constants of zelmik.rs (>) and zelmik_c.h (<) differ"

step "Debian's rustc builds a program that runs in a 64-bit Wine prefix"
[ -x "$rustc" ] || skip "no $rustc (scripts/install-deps.sh installs Debian's rustc)"
[ -d "$("$rustc" --print sysroot)/lib/rustlib/$target" ] ||
  skip "$rustc has no $target standard library (scripts/install-deps.sh installs libstd-rust-dev-windows)"
if [ ! -x /usr/lib/wine/wine64 ] && ! command -v wine64 >/dev/null; then
  skip "no 64-bit Wine here (RESUMORA_WINE64=1 scripts/install-deps.sh installs it)"
fi
printf 'fn main() { println!("hello from Rust"); }\n' >"$work/hello.rs"
"$rustc" --target "$target" -C linker=x86_64-w64-mingw32-gcc -o "$work/hello.exe" "$work/hello.rs"
wine_run=("$root/scripts/wine-run.sh" --prefix "$build/wineprefix64" --arch win64)
hello=$("${wine_run[@]}" "$work/hello.exe" | tr -d '\r')
[ "$hello" = "hello from Rust" ] || fail "the Rust program printed '$hello'"

step "the host link alone, 64-bit, built and installed"
cmake -S "$root/hostlink" -B "$work/hostlink" \
  -DCMAKE_TOOLCHAIN_FILE="$root/hostlink/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build "$work/hostlink" -j2
cmake --install "$work/hostlink" --prefix "$work/prefix" >/dev/null

step "the Rust example, 64-bit"
cmake -S "$example" -B "$work/example" -DZELMIK_PREFIX="$work/prefix" -DRUSTC="$rustc" >/dev/null
cmake --build "$work/example"
plugin=$work/example/SwitchLog.exe
[ -f "$work/example/zelmik.dll" ] || fail "zelmik.dll is not beside SwitchLog.exe"
format=$(x86_64-w64-mingw32-objdump -f "$plugin")
[[ $format == *"file format pei-x86-64"* ]] || fail "SwitchLog.exe is not a 64-bit program: $format"
imports=$(x86_64-w64-mingw32-objdump -p "$plugin")
grep -q 'DLL Name: zelmik.dll' <<<"$imports" || fail "SwitchLog.exe does not import zelmik.dll"

step "under the 32-bit simulator, in a 64-bit Wine prefix"
bash "$here/run-example.sh" "$build/bin" "$plugin" "$root/examples/switch-log/switch-log.hsim" "$work/run" \
  --prefix "$build/wineprefix64" --arch win64
echo "rust: the Rust example, hosted by the 32-bit simulator, logged every switch and passed the check"
