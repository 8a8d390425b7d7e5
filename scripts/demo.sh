#!/usr/bin/env bash
# The plugin at work, from a fresh Debian 12 machine: installs what is
# missing, builds, and runs build/bin/Resumora.exe headless under Wine against
# the host simulator in a short scripted session, printing the simulator's
# transcript (one line per request the plugin makes; "> " what the host
# sends, "< " the plugin's answer, "# " notes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
log=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$log" "$work"' EXIT
. "$root/scripts/lib/build.sh"
if ! resumora_build "$root" "$build" >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi

# The simulator and the plugin run in a Wine session of their own, made from
# the build's prepared prefix (scripts/wine-run.sh): a test run beside them
# neither disturbs them nor is disturbed.

# The host's option store, as an earlier session left it: desktop 2 chosen.
cat >"$work/settings.ini" <<'INI'
[Resumora]
1.name=Desktop
1.type=integer
1.value=2
INI

cat >"$work/demo.hsim" <<'SCRIPT'
echo --- the host starts the plugin; it registers and announces its reply block
wait-for CD_SHAREDMEMORY plugin=1
echo --- the host loads it: option 1 "Desktop" is registered and the stored value arrives
load
wait-for "< NTF_LOAD plugin=1 -> 0"
echo --- the user locks the computer and unlocks it: the plugin switches to desktop 2
lock
unlock
expect MSG_SWITCHDESKTOP plugin=1 desktop=2 flags=0
echo --- the user opens the plugin's settings from the host and picks "Music", desktop 3
configure
wait-for "< NTF_CONFIGURE plugin=1 -> 0"
dialog-show
dialog-select 3
dialog-ok
expect CD_SETOPTION plugin=1 id=1 integer=3
expect MSG_SAVESETTINGS plugin=1
echo --- the next unlock goes to desktop 3
lock
unlock
expect MSG_SWITCHDESKTOP plugin=1 desktop=3 flags=0
echo --- the host shuts the plugin down; it leaves and its process ends
shutdown
expect MSG_DISCONNECT plugin=1 flags=0
wait-exit
SCRIPT

"$root/scripts/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/zelmik-hostsim.exe" --isolated \
  --desktops "Work,Mail,Music,Games" --settings "$work/settings.ini" --form-title "Resumora - Zelmik" \
  --script "$work/demo.hsim" \
  --plugin "$build/bin/Resumora.exe"
echo "demo: the session ran as expected; the host's settings file now holds:"
cat "$work/settings.ini"
