# A Wine session of its own for one run: a private copy of a prepared prefix
# (the template, made by wine-prefix.sh) with its own wineserver. Windows found
# by title, named objects, registry changes and Wine's own services stay
# inside the session, so runs can go side by side. Sourced by wine-run.sh.
#
#   session=$(wine_session_new TEMPLATE [DPI])   the copy, not yet running
#   wine_session_start SESSION                   its server and Wine's services
#   wine_session_end SESSION                     everything in it ended, the copy removed
#   wine_session_sweep TEMPLATE                  what runs that were killed left behind
#   wine_session_cpu TEMPLATE                    one CPU for a session, each in turn

# wine_session_copy TEMPLATE DEST [DPI]: DEST, an empty folder, becomes a
# prefix of its own; DPI, when given, is the screen's dots per inch in it.
wine_session_copy() {
  local template=$1 dest=$2 dpi=${3:-}
  # Everything but the registry as hard links: the template is some 590 MB,
  # and Wine only reads those files. The registry as real copies: a
  # wineserver rewrites a registry file in place when it has more than one
  # link, which would change the template and every other session with it.
  # The template's "wineserver" file (which names the folder of its server's
  # socket) stays behind: the session's server makes a folder of its own.
  cp -al "$template/drive_c" "$template/dosdevices" "$dest/" &&
    cp -p "$template/.update-timestamp" "$template/system.reg" "$template/user.reg" "$template/userdef.reg" "$dest/" ||
    return
  [ -z "$dpi" ] || wine_session_set_dpi "$dest/user.reg" "$dpi"
}

# wine_session_set_dpi USER.REG DPI: LogPixels under HKCU\Control Panel\Desktop,
# where Wine reads the screen's DPI, written into the file before any server
# loads it (no Wine process needed).
wine_session_set_dpi() {
  local reg=$1 value
  value=$(printf '"LogPixels"=dword:%08x' "$2") || return
  awk -v value="$value" '
    function put() { if (pending) { print value; pending = 0; done = 1 } }
    /^\[/ {
      put()
      inkey = index($0, "[Control Panel\\\\Desktop] ") == 1
      if (inkey) pending = 1
      print
      next
    }
    inkey && /^"LogPixels"=/ { next }
    pending && !/^#/ { put() }
    { print }
    END {
      put()
      if (!done) { print ""; print "[Control Panel\\\\Desktop]"; print value }
    }' "$reg" >"$reg.new" && mv "$reg.new" "$reg"
}

wine_session_new() {
  local template=$1 dpi=${2:-} session
  # Named after the process that owns it, for wine_session_sweep.
  mkdir -p "$template.sessions" && session=$(mktemp -d "$template.sessions/$$.XXXXXX") || return
  if ! wine_session_copy "$template" "$session" "$dpi"; then
    rm -rf "$session"
    return 1
  fi
  echo "$session"
}

wine_session_start() {
  # Persistent while the session's programs come and go; ended by
  # wine_session_end, or by itself a while after the last program if the
  # caller was killed before it could end it.
  WINEPREFIX=$1 WINEDEBUG=-all wineserver -p10 || return
  # Wine's own services (explorer, services, rpcss...) start now, with
  # nothing of the caller's open: started by the program they would inherit
  # its output, print into it and hold it open.
  WINEPREFIX=$1 WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_session_end() {
  local session=$1 serverdir
  [ -d "$session" ] || return 0
  # Never a failure: callers stop at the first error (set -e), and a session
  # whose server has gone, or never started (its run killed during the
  # copy), must still be removed.
  serverdir=$(cat "$session/wineserver" 2>/dev/null) || serverdir=
  # The server ends every process of the session before it goes (it gives
  # them half a second). -k with its signal named returns at once, and -w
  # then waits for exactly that; plain -k waits longer by polling. Without
  # the file no server ever ran, and asking for one would make a socket
  # folder that nothing removes.
  if [ -e "$session/wineserver" ]; then
    WINEPREFIX=$session wineserver -k2 2>/dev/null || true
    WINEPREFIX=$session wineserver -w 2>/dev/null || true
  fi
  rm -rf "$session" || true
  # The folder of the server's socket, which this Wine names in that file.
  if [[ $serverdir =~ ^wine-[A-Za-z0-9]+$ ]]; then
    rm -rf "${TMPDIR:-/tmp}/$serverdir" || true
  fi
  return 0
}

# A session whose owner is gone was left by a run that was killed (a test
# past its time, say): its server ends by itself a little later; its folders
# stay until this removes them.
wine_session_sweep() {
  local session owner
  for session in "$1.sessions"/*.*; do
    [ -d "$session" ] || continue
    owner=${session##*/}
    owner=${owner%%.*}
    [[ $owner =~ ^[0-9]+$ ]] && ! kill -0 "$owner" 2>/dev/null || continue
    wine_session_end "$session"
  done
  return 0
}

# wine_session_cpu TEMPLATE: one of the CPUs this process may run on, each in
# turn across all the sessions of TEMPLATE, so that sessions bound to one CPU
# each spread over the machine.
wine_session_cpu() {
  local turns=$1.sessions/.cpu-turn list range cpus=() turn
  list=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status) || return
  for range in ${list//,/ }; do
    if [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
      cpus+=($(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"))
    else
      cpus+=("$range")
    fi
  done
  [ ${#cpus[@]} -gt 0 ] || return
  mkdir -p "$1.sessions" || return
  turn=$(
    exec 8>>"$turns.lock" && flock 8 || exit
    read -r turn 2>/dev/null <"$turns" || turn=0
    [[ $turn =~ ^[0-9]+$ ]] || turn=0
    echo $((turn + 1)) >"$turns"
    echo "$turn"
  ) || return
  echo "${cpus[turn % ${#cpus[@]}]}"
}
