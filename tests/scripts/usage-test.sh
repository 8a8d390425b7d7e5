#!/usr/bin/env bash
# The project's scripts refuse arguments they cannot use with their usage
# and exit code 2, before they install, build or run anything.
# usage: usage-test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# script | arguments
cases="
package.sh       | --build-dir
package.sh       | --out
package.sh       | --no-build --build-dir
package.sh       | --unknown
bench.sh         | --rounds
bench.sh         | --rounds many
check-imports.sh |
wine-run.sh      | --prefix
"
failures=0
while IFS='|' read -r script arguments; do
  script=$(echo "$script" | xargs)
  [ -n "$script" ] || continue
  # Word splitting on purpose: the arguments are words of the table.
  # shellcheck disable=SC2086
  output=$(timeout 20 bash "$root/scripts/$script" $arguments 2>&1 </dev/null)
  status=$?
  if [ $status -eq 2 ] && grep -q "usage:" <<< "$output"; then
    echo "ok   $script$arguments: exit 2 with the usage"
  else
    echo "FAIL $script$arguments: exit $status, said:"
    echo "$output" | head -n 5 | sed 's/^/    /'
    failures=$((failures + 1))
  fi
done <<< "$cases"
[ $failures -eq 0 ]
