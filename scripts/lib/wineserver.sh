# A persistent wineserver for a prefix while a script runs, without ending
# one that served the prefix before the script started (a demo or a bench
# run beside it would lose its processes):
#
#   . scripts/lib/wineserver.sh
#   wineserver_hold "$WINEPREFIX"
#   trap wineserver_release EXIT
#
# Each Wine process then starts without paying for a server of its own.

resumora_held_wineservers=()

# wineserver_hold PREFIX: starts a persistent server for PREFIX unless one
# already serves it; only a server started here is ended by wineserver_release.
wineserver_hold() {
  # Starting one is the test: it fails (exit 2) when a server already runs.
  if WINEPREFIX=$1 WINEDEBUG=-all wineserver -p 2>/dev/null; then
    resumora_held_wineservers+=("$1")
  fi
}

# wineserver_release: ends the servers that wineserver_hold started, and
# every process in them.
wineserver_release() {
  local prefix
  for prefix in ${resumora_held_wineservers[@]+"${resumora_held_wineservers[@]}"}; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  resumora_held_wineservers=()
}
