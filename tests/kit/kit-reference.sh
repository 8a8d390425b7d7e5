#!/usr/bin/env bash
# The simulator's reference as the kit carries it: its options and commands
# are --help's (readme-matches-help.sh), and it names nothing that only this
# repository has, which would send an author of the kit looking for it.
# usage: kit-reference.sh KIT_README -- COMMAND [ARGS...]   (COMMAND prints --help)
set -uo pipefail
readme=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
status=0
bash "$here/../hostsim/readme-matches-help.sh" "$readme" "$@" || status=1

# What only the repository has (an extended regular expression each).
repository_only=(
  'build/bin'               # the repository's build folder
  'scripts/'                # its scripts: demo.sh, wine-run.sh, ...
  'demo\.sh|wine-run\.sh'
  'tests/'                  # its tests
  '[A-Za-z]\.cpp'           # its sources
  '`[A-Z][A-Za-z]*\.h`'     # its headers: the kit's are named zelmik/NAME.h
  'zelmik/internal'         # the headers that are never installed
)
for pattern in "${repository_only[@]}"; do
  if found=$(grep -nE -- "$pattern" "$readme"); then
    echo "kit-reference: the kit's reference names what only the repository has ($pattern):" >&2
    echo "$found" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "kit-reference: $readme matches --help and names nothing of the repository"
exit $status
