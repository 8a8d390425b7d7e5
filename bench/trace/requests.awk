# The wineserver requests that one thread made for one message, read from a
# trace of `wineserver -d1`: from the last time the host sent message MSG
# (8 hex digits) to thread TID (4 hex digits) until that thread sleeps again
# after answering it (its first select after a reply_message), or, with
# -v death=1, until it has died. Prints the requests' names in order on one
# line (a run of one request as "name xN"), and their count.
#   awk -v tid=0150 -v msg=0000076f -f requests.awk server.log server.log
# (the file twice: the first pass finds the last send, the second reads on
# from there). Wake-ups and deaths, which are no requests, are shown in stars.
FNR == 1 { pass++ }
pass == 1 && /^[0-9a-f]+: send_message\( id=/ && index($0, "id=" tid ",") && index($0, "msg=" msg ",") { from = FNR }
pass == 2 && FNR > from && from && !done && index($0, tid ": ") == 1 {
  line = substr($0, length(tid) + 3)
  if (line ~ /^[a-z_]+\(\) = /) next  # the server's reply to a request
  name = line
  sub(/[( ].*/, "", name)
  if (name == last) run++
  else { flush(); last = name; run = 1 }
  if (name !~ /^\*/) count++
  if (name == "reply_message") replied = 1
  if ((name == "select" && replied && !death) || name == "*killed*") done = 1
}
function flush() {
  if (last != "") names = names (names ? " " : "") last (run > 1 ? " x" run : "")
}
END {
  if (!from) { print "(no such message to thread " tid ")"; exit 1 }
  flush()
  printf "%d requests: %s\n", count, names
}
