#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, dpkg, apt-get and
# sudo that say what is missing and record what they are asked: nothing done
# when all is there, RESUMORA_NO_INSTALL honoured, one line per step, and
# apt's output kept in a log that a failure names.
# usage: install-deps-test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fake=$work/bin
mkdir -p "$fake"
cat >"$fake/dpkg-query" <<'STUB'
#!/bin/bash
# Installed unless listed in $FAKE_STATE/missing.
grep -qxF -- "${!#}" "$FAKE_STATE/missing" 2>/dev/null && exit 1
printf 'install ok installed'
STUB
cat >"$fake/dpkg" <<'STUB'
#!/bin/bash
# i386 is a foreign architecture already unless $FAKE_STATE/no-i386 exists.
[ "$1" = --print-foreign-architectures ] && { [ -e "$FAKE_STATE/no-i386" ] || echo i386; exit 0; }
echo "dpkg $*" >>"$FAKE_STATE/calls"
STUB
cat >"$fake/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_STATE/calls"
for i in $(seq 40); do echo "Get:$i fake-mirror bookworm/main fake-package-$i"; done
echo "dpkg: unpacking fake-package ..." >&2
[ "$1" = install ] && [ -e "$FAKE_STATE/install-fails" ] && { echo "E: fake failure" >&2; exit 100; }
exit 0
STUB
cat >"$fake/sudo" <<'STUB'
#!/bin/bash
echo "sudo $*" >>"$FAKE_STATE/calls"
exec "$@"
STUB
chmod +x "$fake"/*

failed=0
# NAME | MISSING | RESUMORA_NO_INSTALL | INSTALL FAILS | NO I386 YET | RESUMORA_WINE64 | EXIT | APT CALLED | OUTPUT HAS (regex; - none)
cases=(
  "all there||||||0|no|-"
  "two missing, no install|cmake xvfb|1||||1|no|missing: cmake xvfb"
  "two missing, installed|cmake xvfb|||||0|yes|installing cmake xvfb"
  "RESUMORA_NO_INSTALL=0 installs|cmake|0||||0|yes|installing cmake"
  "install fails|cmake||yes|||1|yes|the full output is in /"
  "i386 not yet added|wine32:i386|||yes||0|yes|adding the i386 architecture"
  "the 64-bit compilers|g++-mingw-w64-x86-64-posix|||||0|yes|installing g..-mingw-w64-x86-64-posix"
  "Rust for Windows|rustc libstd-rust-dev-windows|||||0|yes|installing rustc libstd-rust-dev-windows"
  "64-bit Wine left out when asked|wine64||||0|0|no|-"
  "64-bit Wine by default|wine64|||||0|yes|installing wine64"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name missing no_install fails no_i386 wine64 want_rc want_apt want_out <<<"$c"
  state=$work/state
  rm -rf "$state"
  mkdir -p "$state/tmp"
  printf '%s\n' $missing >"$state/missing"
  [ -n "$fails" ] && touch "$state/install-fails"
  [ -n "$no_i386" ] && touch "$state/no-i386"
  out=$(env PATH="$fake:$PATH" FAKE_STATE="$state" TMPDIR="$state/tmp" \
        ${no_install:+RESUMORA_NO_INSTALL=$no_install} ${wine64:+RESUMORA_WINE64=$wine64} \
        "$root/scripts/install-deps.sh" 2>&1)
  rc=$?
  problems=()
  [ $((rc != 0)) -eq "$want_rc" ] || problems+=("exit code $rc")
  if [ "$want_apt" = yes ]; then
    grep -q "^apt-get install .*${missing// /.*}" "$state/calls" 2>/dev/null || problems+=("apt-get did not install $missing")
    # i386 added (only when missing), and before the package lists are read.
    added=$(grep -n "dpkg --add-architecture i386$" "$state/calls" | cut -d: -f1)
    updated=$(grep -n "apt-get update$" "$state/calls" | head -1 | cut -d: -f1)
    if [ -n "$no_i386" ]; then
      [ -n "$added" ] && [ -n "$updated" ] && [ "$added" -lt "$updated" ] ||
        problems+=("i386 not added before apt-get update")
    else
      [ -z "$added" ] || problems+=("i386 added again")
    fi
  else
    [ ! -s "$state/calls" ] || problems+=("it ran: $(tr '\n' ';' <"$state/calls")")
  fi
  if [ "$want_out" = - ]; then
    [ -z "$out" ] || problems+=("it printed something")
  else
    grep -q -- "$want_out" <<<"$out" || problems+=("no line with \"$want_out\"")
  fi
  # apt's and dpkg's own lines never reach the terminal; each step is one line.
  ! grep -q "Get:\|unpacking\|^E:" <<<"$out" || problems+=("apt's output reached the terminal")
  [ "$(wc -l <<<"$out")" -le 4 ] || problems+=("more than four lines")
  if [ -n "$fails" ]; then
    log=$(grep -o '/[^ ]*resumora-install-deps[^ ]*' <<<"$out" | head -1)
    [ -n "$log" ] && grep -q "E: fake failure" "$log" && grep -q "Get:" "$log" || problems+=("the log named does not hold apt's output")
  elif [ -z "$fails" ] && [ "$rc" -eq 0 ]; then
    [ -z "$(ls -A "$state/tmp")" ] || problems+=("a log was left after a success")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name: ${problems[*]}"
    head -20 <<<"$out" | sed 's/^/  | /'
    failed=1
  fi
done
exit $failed
