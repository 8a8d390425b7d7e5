#!/usr/bin/env bash
# The simulator's README says what --help says: its synopsis is the usage
# text, its table of options is the option table, and its tables of script
# commands, under their headings, are the command table, row for row.
# usage: readme-matches-help.sh README -- COMMAND [ARGS...]   (COMMAND prints --help)
set -uo pipefail
readme=$1
shift
[ "${1:-}" = -- ] && shift
help=$("$@" --help | tr -d '\r') || { echo "readme-matches-help: --help failed" >&2; exit 1; }

# A README section: its lines up to the next "## " heading.
section() { awk -v want="## $1" '/^## /{section=$0; next} section==want' "$readme"; }
# "| `NAME` | TEXT |" rows as NAME<tab>TEXT, the README's code marks dropped from TEXT.
rows() { sed -nE 's/^\| `([^`]+)` \| (.*) \|$/\1\t\2/p' | awk -F'\t' '{ gsub(/`/, "", $2); print $1 "\t" $2 }'; }

# The usage text: --help up to its first blank line; the README: the first
# indented block of its "Command line" section.
want_usage=$(printf '%s\n' "$help" | sed '/^$/q' | sed '/^$/d; s/^/    /')
have_usage=$(section "Command line" | awk '/^    /{print; found=1; next} found{exit}')
# The options: "  --NAME VALUE   HELP" lines of --help's "options" part; the
# rows of the README's "Command line" table.
want_options=$(printf '%s\n' "$help" | sed -n '/^options/,/^$/p' | sed -nE 's/^  (--.*[^ ]) {2,}(.*)$/\1\t\2/p')
have_options=$(section "Command line" | rows)
# The commands: each heading of --help's "commands" part (a line of its own)
# and its "  NAME SYNOPSIS   HELP" lines; the README's "### " headings of
# "Script commands" and the rows of the table under each.
want_commands=$(printf '%s\n' "$help" | sed -n '/^commands/,$p' | sed '1d' |
                sed -nE 's/^  (.*[^ ]) {2,}(.*)$/\1\t\2/p; s/^([^ ].*):$/## \1/p')
have_commands=$(section "Script commands" | while IFS= read -r line; do
                  case $line in
                    '### '*) printf '## %s\n' "${line#"### "}" ;;
                    '| `'*) printf '%s\n' "$line" | rows ;;
                  esac
                done)

ok=1
compare() {
  local what=$1 want=$2 have=$3
  [ -n "$want" ] || { echo "readme-matches-help: --help has no $what" >&2; ok=0; return; }
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$have") >/dev/null && return
  echo "README $what differ from --help (< --help, > README):" >&2
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$have") >&2
  ok=0
}
compare synopsis "$want_usage" "$have_usage"
compare options "$want_options" "$have_options"
compare commands "$want_commands" "$have_commands"
[ $ok -eq 1 ] && echo "README matches --help"
