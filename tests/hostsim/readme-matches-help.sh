#!/usr/bin/env bash
# The simulator's README says what --help says: its synopsis is the usage
# text, and its table of script commands is the command table, row for row.
# usage: readme-matches-help.sh README -- COMMAND [ARGS...]   (COMMAND prints --help)
set -uo pipefail
readme=$1
shift
[ "${1:-}" = -- ] && shift
help=$("$@" --help | tr -d '\r') || { echo "readme-matches-help: --help failed" >&2; exit 1; }

# The usage text: --help up to its first blank line; the README: the first
# indented block of its "Command line" section.
want_usage=$(printf '%s\n' "$help" | sed '/^$/q' | sed '/^$/d; s/^/    /')
have_usage=$(awk '/^## /{section=$0} section=="## Command line" && /^    /{print; found=1; next} found{exit}' "$readme")
# The commands: "  NAME SYNOPSIS   HELP" lines of --help; "| `NAME SYNOPSIS` | HELP |"
# rows of the README's "Script commands" table.
want_commands=$(printf '%s\n' "$help" | sed -n '/^commands/,$p' | sed -nE 's/^  (.*[^ ]) {2,}(.*)$/\1\t\2/p')
have_commands=$(awk '/^## /{section=$0} section=="## Script commands"' "$readme" |
                sed -nE 's/^\| `([^`]+)` \| (.*) \|$/\1\t\2/p')

ok=1
diff <(printf '%s\n' "$want_usage") <(printf '%s\n' "$have_usage") >/dev/null ||
  { echo "README synopsis differs from --help (< --help, > README):" >&2;
    diff <(printf '%s\n' "$want_usage") <(printf '%s\n' "$have_usage") >&2; ok=0; }
diff <(printf '%s\n' "$want_commands") <(printf '%s\n' "$have_commands") >/dev/null ||
  { echo "README commands differ from --help (< --help, > README):" >&2;
    diff <(printf '%s\n' "$want_commands") <(printf '%s\n' "$have_commands") >&2; ok=0; }
[ -n "$want_commands" ] || { echo "readme-matches-help: --help lists no commands" >&2; ok=0; }
[ $ok -eq 1 ] && echo "README matches --help"
