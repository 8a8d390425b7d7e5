#!/usr/bin/env bash
# zelmik-check.sh as the guide gives it, where Wine can make no window in the
# user's own prefix: the simulator says why in one line and exits 2, and the
# wrapper runs the check under zelmik-wine.sh (the null graphics driver, in a
# prefix of its own) instead: by itself without a display, and once more when
# a display is set but cannot be reached, naming the prefix it uses and the
# user's, which it leaves alone; and in a user's prefix that names the null
# driver, the check runs there, without a display.
# usage: headless-check.sh BUILD_DIR
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib/wine-session.sh"
bin=$build/bin
# zelmik-wine.sh's own prefix, made on first use and kept for later runs.
export ZELMIK_WINEPREFIX=$build/zelmik-wine-prefix
unset ZELMIK_WINE
export WINEDEBUG=-all
failures=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1" >&2; failures=$((failures + 1)); }

# A user's prefix whose graphics driver needs a display (x11, Wine's default).
"$root/scripts/wine-prefix.sh" "$build/wineprefix"
session=$(wine_session_new "$build/wineprefix") || { echo "cannot copy the Wine prefix" >&2; exit 1; }
trap 'wine_session_end "$session"' EXIT
sed -i 's/^"Graphics"="null"$/"Graphics"="x11"/' "$session/user.reg"
grep -q '^"Graphics"="x11"$' "$session/user.reg" || { echo "the prefix names no graphics driver to change" >&2; exit 1; }
wine_session_start "$session"
export WINEPREFIX=$session
out=$(mktemp -d)
trap 'wine_session_end "$session"; rm -rf "$out"' EXIT

# 1. The simulator alone: one line on standard error, exit code 2.
env -u DISPLAY wine "$bin/zelmik-hostsim.exe" --check "$bin/Resumora.exe" >"$out/sim.out" 2>"$out/sim.err"
rc=$?
tr -d '\r' <"$out/sim.err" | grep '^zelmik-hostsim: ' >"$out/sim.lines"
cat "$out/sim.out" "$out/sim.err"
if [ $rc -eq 2 ] && [ "$(wc -l <"$out/sim.lines")" -eq 1 ] &&
   grep -q '^zelmik-hostsim: cannot create the host window.*needs a display, or the null graphics driver' "$out/sim.lines"; then
  ok "without a display the simulator says why in one line and exits 2"
else
  bad "the simulator without a display: exit code $rc, $(wc -l <"$out/sim.lines") line(s) of its own"
fi

# NAME ENV...: zelmik-check.sh against Resumora, --strict, with ENV; it must pass.
passes() {
  local name=$1
  shift
  env "$@" bash "$bin/zelmik-check.sh" "$bin/Resumora.exe" --strict >"$out/$name" 2>&1
  local rc=$?
  tr -d '\r' <"$out/$name"
  [ $rc -eq 0 ] && grep -q '^15 passed, 0 failed, 0 warned, 0 skipped' "$out/$name"
}
# The note that names zelmik-wine.sh's prefix and the user's, left alone.
names_prefixes() {
  grep -qF "zelmik-check: in zelmik-wine.sh's own prefix, $ZELMIK_WINEPREFIX, with Wine's null graphics driver; $session is left as it is" "$out/$1"
}
# 2. No display at all: straight to zelmik-wine.sh.
if passes no-display -u DISPLAY && grep -q "^zelmik-check: no display (DISPLAY is empty), and $session does not name" "$out/no-display" &&
   names_prefixes no-display && ! grep -q 'cannot create the host window' "$out/no-display"; then
  ok "without a display zelmik-check.sh runs the check under zelmik-wine.sh, says in which prefix, and it passes"
else
  bad "zelmik-check.sh without a display"
fi
# 3. A display that nobody serves: the simulator cannot make its window, so the check runs once more.
if passes bad-display DISPLAY=:97 && grep -q '^zelmik-hostsim: cannot create the host window' "$out/bad-display" &&
   grep -q '^zelmik-check: running it again under zelmik-wine.sh' "$out/bad-display" && names_prefixes bad-display; then
  ok "where the simulator cannot make its window, zelmik-check.sh says so and passes under zelmik-wine.sh"
else
  bad "zelmik-check.sh with a display that cannot be reached"
fi
# 4. A user's prefix that names the null driver is used as it is, display or not.
headless=$(wine_session_new "$build/wineprefix") || { echo "cannot copy the Wine prefix" >&2; exit 1; }
trap 'wine_session_end "$session"; wine_session_end "$headless"; rm -rf "$out"' EXIT
wine_session_start "$headless"
unused=$out/unused-prefix
if passes null-prefix -u DISPLAY WINEPREFIX="$headless" ZELMIK_WINEPREFIX="$unused" &&
   ! grep -q '^zelmik-check: ' "$out/null-prefix" && [ ! -e "$unused" ]; then
  ok "in a prefix that names the null driver zelmik-check.sh runs the check there, without a display"
else
  bad "zelmik-check.sh in a headless prefix of the user's"
fi
[ -f "$ZELMIK_WINEPREFIX/.zelmik-null-driver" ] && ok "zelmik-wine.sh made its own prefix, $ZELMIK_WINEPREFIX" ||
  bad "zelmik-wine.sh made no prefix of its own"
[ $failures -eq 0 ]
