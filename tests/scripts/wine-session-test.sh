#!/usr/bin/env bash
# What scripts/wine-run.sh gives a program: a Wine session of its own. The
# screen's DPI as --dpi says; nothing of another session (a registry value, a
# window) seen; the template untouched; nothing left behind; the program's
# exit status passed on; with --one-cpu, one CPU. Some of the sessions run
# with --one-cpu, which must change nothing else.
# usage: wine-session-test.sh BUILD_DIR SESSION_PROBE.exe
set -uo pipefail
build=$1 probe=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/scripts/wine-run.sh
"$root/scripts/wine-prefix.sh" "$build/wineprefix" || exit 1

# A template of this test's own, made from the build's one (linked, the
# registry copied): a wine-run.sh that wrote into its template must not spoil
# the build's for every other test.
work=$build/wine-session-test
rm -rf "$work"
mkdir -p "$work/template" "$work/before"
template=$work/template
cp -al "$build/wineprefix/drive_c" "$build/wineprefix/dosdevices" "$template/" &&
  cp -p "$build/wineprefix"/{.update-timestamp,.ready,.fonts,system.reg,user.reg,userdef.reg} "$template/" &&
  cp -p "$template"/*.reg "$work/before/" || exit 1

failed=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
output_is() {  # output_is WANT COMMAND...: the command's output, less Windows line ends
  local want=$1 got
  shift
  got=$("$@" 2>&1 | tr -d '\r')
  [ "$got" = "$want" ] || { echo "  got \"$got\", not \"$want\""; return 1; }
}

# The screen's DPI as asked, in sessions at the same time; then without
# --dpi the template's 96, whatever the sessions before had.
dpi_cases=(144:144 120:120 192:192)
for c in "${dpi_cases[@]}"; do
  "$run" --prefix "$template" --dpi "${c%%:*}" "$probe" dpi >"$work/dpi-${c%%:*}" 2>&1 &
done
wait
for c in "${dpi_cases[@]}"; do
  check "--dpi ${c%%:*}: the program sees ${c#*:} DPI" output_is "${c#*:}" cat "$work/dpi-${c%%:*}"
done
check "without --dpi: the program sees 96 DPI" output_is 96 "$run" --prefix "$template" "$probe" dpi

# A registry value written in one session is not there in the next, and the
# template's registry files are as they were.
key='HKCU\Software\Resumora\SessionTest'
check "a session writes a registry value" \
  "$run" --prefix "$template" --one-cpu reg add "$key" /v Mark /d 1 /f
check "the next session does not have it" \
  bash -c '! "$@" >/dev/null 2>&1' - "$run" --prefix "$template" --one-cpu reg query "$key" /v Mark
for f in system.reg user.reg userdef.reg; do
  check "the template's $f is unchanged" cmp "$work/before/$f" "$template/$f"
done

# A window of one session is not found from another running at the same time.
title="Resumora session test $$"
"$run" --prefix "$template" "$probe" hold "$title" "$work/ready" "$work/go" &
holder=$!
# A guard against a session that never comes up, not a measure.
for ((i = 0; i < 1200; i++)); do
  [ -e "$work/ready" ] || ! kill -0 "$holder" 2>/dev/null && break
  sleep 0.1
done
check "a session holds a window titled \"$title\"" test -e "$work/ready"
check "another session at the same time does not find it" \
  output_is "not found" "$run" --prefix "$template" --one-cpu "$probe" find "$title"
touch "$work/go"
check "the holding session ends well" wait "$holder"

check "the program's exit status is passed on" \
  bash -c '"$@"; [ $? -eq 7 ]' - "$run" --prefix "$template" --one-cpu cmd /c exit 7

# --one-cpu: one of the CPUs this script may use; without it, all of them.
all_cpus=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
check "--one-cpu: the program runs on one CPU" \
  bash -c '[[ $("$@" | tr -d "\r") =~ ^[0-9]+$ ]]' - "$run" --prefix "$template" --one-cpu "$probe" cpus
check "without it, on all of them ($all_cpus)" output_is "$all_cpus" "$run" --prefix "$template" "$probe" cpus

# What killed runs leave: session folders whose owner is gone, one whose
# server has ended by itself since (its "wineserver" file and the socket
# folder it names are left), one killed during the copy, before any server.
# The sweep removes them all, starts no server (which would leave a socket
# folder in TMPDIR) and never fails a caller that stops at the first error.
sleep 0 &
dead=$!
wait "$dead"
mkdir -p "$work/tmp"
for server in ended none; do
  leftover=$(mktemp -d "$template.sessions/$dead.XXXXXX")
  mkdir "$leftover/drive_c"
  cp -p "$template/user.reg" "$leftover/"
  if [ $server = ended ]; then
    (export WINEPREFIX=$leftover TMPDIR=$work/tmp && wineserver -p && wineserver -k2 && wineserver -w) ||
      { echo "FAILED: a server for the leftover session"; failed=1; }
  fi
done
check "the sweep of sessions without a server succeeds under set -e" \
  env TMPDIR="$work/tmp" bash -c 'set -euo pipefail; . "$1"; wine_session_sweep "$2"' - \
  "$root/scripts/lib/wine-session.sh" "$template"
check "it removes their folders" bash -c '! ls -d "$1"/"$2".* 2>/dev/null' - "$template.sessions" "$dead"
check "it leaves no folder of a server behind" bash -c '[ -z "$(ls -A "$1")" ] || { ls "$1"; false; }' - "$work/tmp"

# Nothing left: no session folder, no process of a session.
check "no session folder is left" \
  bash -c '[ -d "$1" ] || { echo "  no $1 at all"; exit 1; }; [ -z "$(ls "$1")" ]' - "$template.sessions"
left_processes() {
  local p
  for p in /proc/[0-9]*; do
    grep -q "^WINEPREFIX=$template.sessions/" <<<"$(tr '\0' '\n' 2>/dev/null <"$p/environ")" && echo "${p#/proc/}"
  done
  return 0
}
check "no process of a session is left" bash -c '[ -z "$1" ] || { echo "  left: $1"; false; }' - "$(left_processes)"

rm -rf "$work"
exit $failed
