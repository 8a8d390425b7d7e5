#!/usr/bin/env bash
# Runs a command and checks its exit code and its output (stdout and stderr).
# usage: expect-output.sh RC INPUT|- EXPECTATIONS -- COMMAND [ARGS...]
# INPUT is given to the command's standard input ("-": none). EXPECTATIONS is
# a file, or one expectation written out. Each line of the file is "+ REGEX" (some line must match) or "- REGEX" (no line may
# match), extended regular expressions; blank lines and "#" lines are skipped.
set -uo pipefail
want_rc=$1 input=$2 expectations=$3
shift 3
[ "${1:-}" = -- ] && shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if [ "$input" = - ]; then "$@" </dev/null >"$out" 2>&1; else "$@" <"$input" >"$out" 2>&1; fi
rc=$?
# Windows programs end their lines with CR LF.
sed -i 's/\r$//' "$out"
cat "$out"
ok=1
[ "$rc" -eq "$want_rc" ] || { echo "expect-output: exit code $rc, expected $want_rc" >&2; ok=0; }
while IFS= read -r line; do
  case "$line" in
    '+ '*) grep -Eq -- "${line#+ }" "$out" || { echo "expect-output: missing: ${line#+ }" >&2; ok=0; } ;;
    '- '*) ! grep -Eq -- "${line#- }" "$out" || { echo "expect-output: unexpected: ${line#- }" >&2; ok=0; } ;;
  esac
done < <(if [ -f "$expectations" ]; then cat "$expectations"; else printf '%s\n' "$expectations"; fi)
[ $ok -eq 1 ]
