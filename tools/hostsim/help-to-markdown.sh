#!/usr/bin/env bash
# The simulator's --help as the Markdown of its reference: the options as one
# table, then each heading of the commands as "### heading" and its commands
# as a table. A reference pastes these where it lists them, so that --help
# stays their one source (readme-matches-help.sh compares them).
# usage: zelmik-hostsim.exe --help | help-to-markdown.sh options|commands
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: zelmik-hostsim.exe --help | help-to-markdown.sh options|commands" >&2; exit 2; }
part=$1
# "`NAME ARGS`" and the help text; a code mark inside either is left out.
row() { sed -E 's/`//g; s/^  (.*[^ ]) {2,}(.*)$/| `\1` | \2 |/'; }
tr -d '\r' | case $part in
  options)
    printf '| Option | Meaning |\n|---|---|\n'
    sed -n '/^options/,/^$/p' | grep '^  --' | row ;;
  commands)
    sed -n '/^commands/,$p' | sed 1d | while IFS= read -r line; do
      case $line in
        '  '*) printf '%s\n' "$line" | row ;;
        *:) printf '\n### %s\n\n| Command | What it does |\n|---|---|\n' "${line%:}" ;;
      esac
    done ;;
  *) echo "usage: zelmik-hostsim.exe --help | help-to-markdown.sh options|commands" >&2; exit 2 ;;
esac
