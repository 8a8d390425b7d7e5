#!/usr/bin/env bash
# help-to-markdown.sh's tables, put where a reference lists the options and
# the commands, are what readme-matches-help.sh wants of a reference.
# usage: help-to-markdown-test.sh -- COMMAND [ARGS...]   (COMMAND prints --help)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../../tools/hostsim
[ "${1:-}" = -- ] && shift
help=$("$@" --help | tr -d '\r') || { echo "help-to-markdown-test: --help failed" >&2; exit 1; }
reference=$(mktemp)
trap 'rm -f "$reference"' EXIT
{
  printf '## Command line\n\n'
  printf '%s\n' "$help" | sed '/^$/q' | sed '/^$/d; s/^/    /'
  printf '\n'
  bash "$tools/help-to-markdown.sh" options <<<"$help"
  printf '\n## Script commands\n'
  bash "$tools/help-to-markdown.sh" commands <<<"$help"
} >"$reference"
bash "$here/readme-matches-help.sh" "$reference" -- "$@"
