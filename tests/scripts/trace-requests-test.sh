#!/usr/bin/env bash
# bench/trace/requests.awk, which the bench's --trace reads a wineserver
# log with: the requests of one thread for the last send of one message,
# against a small log in the shape of `wineserver -d1`.
# usage: trace-requests-test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/server.log
# 0010 is the host, 0020 the program asked about, 0030 another program whose
# requests fall in between (and one of the host's names a handle with 0020
# in it). 0020 gets message 0400 twice; the second time it
# sends a request of its own (its select inside that send is no sleep after
# an answer), answers, and sleeps; then message 0500 ends it.
cat >"$log" <<'LOG'
0010: send_message( id=0020, type=5, flags=0, win=00010060, msg=00000400, wparam=0, lparam=0, data={} )
0020: *wakeup* signaled=1
0020: get_message( flags=00000001 )
0020: reply_message( remove=1, result=00000000, data={} )
0020: reply_message() = 0
0020: select( flags=2, data={WAIT,handles={0060}} )
0010: send_message( id=0020, type=5, flags=0, win=00010060, msg=00000400, wparam=0, lparam=0, data={} )
0010: send_message( id=0030, type=5, flags=0, win=00010070, msg=00000400, wparam=0, lparam=0, data={} )
0020: *wakeup* signaled=1
0030: get_message( flags=00000001 )
0010: get_window_info( handle=00020070 )
0020: get_message( flags=00000001 )
0020: get_message() = 0 { win=00010060, msg=00000400 }
0020: get_window_info( handle=00070034 )
0020: send_message( id=0010, type=5, flags=0, win=00070034, msg=0000070b, data={} )
0020: set_queue_mask( wake_mask=00008040 )
0020: set_queue_mask( wake_mask=00008040 )
0020: select( flags=2, data={WAIT,handles={0060}} )
0020: *wakeup* signaled=0
0020: get_message_reply( cancel=1 )
0030: reply_message( remove=1, result=00000000, data={} )
0020: reply_message( remove=1, result=00000000, data={} )
0020: get_message( flags=00000001 )
0020: select( flags=2, data={WAIT,handles={0084,0060}} )
0020: get_message( flags=00000001 )
0010: send_message( id=0020, type=5, flags=0, win=00010060, msg=00000500, wparam=0, lparam=0, data={} )
0020: *wakeup* signaled=1
0020: get_message( flags=00000001 )
0020: reply_message( remove=1, result=00000000, data={} )
0020: select( flags=2, data={WAIT,handles={0060}} )
0020: *wakeup* signaled=0
0020: terminate_process( handle=ffffffff, exit_code=0 )
0020: *killed* exit_code=0
0020: get_message( flags=00000001 )
LOG

failed=0
# NAME | TID | MSG | DEATH (1: until it dies) | WANT (the line printed, or "fail": exit 1)
cases=(
  "the last send, up to the sleep after the answer|0020|00000400||10 requests: *wakeup* get_message get_window_info send_message set_queue_mask x2 select *wakeup* get_message_reply reply_message get_message select"
  "until the thread has died|0020|00000500|1|4 requests: *wakeup* get_message reply_message select *wakeup* terminate_process *killed*"
  "without DEATH, the sleep after the answer ends it|0020|00000500||3 requests: *wakeup* get_message reply_message select"
  "another thread's requests are its own|0030|00000400||2 requests: get_message reply_message"
  "a message never sent to the thread|0020|00000600||fail"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name tid msg death want <<<"$c"
  got=$(awk -v tid="$tid" -v msg="$msg" -v death="$death" -f "$root/bench/trace/requests.awk" "$log" "$log")
  rc=$?
  if [ "$want" = fail ]; then
    [ "$rc" -ne 0 ] && continue
  elif [ "$rc" -eq 0 ] && [ "$got" = "$want" ]; then
    continue
  fi
  echo "FAIL: $name"
  echo "  want: $want"
  echo "  got:  $got (exit $rc)"
  failed=1
done
[ "$failed" -eq 0 ] && echo "requests.awk: all cases passed"
exit "$failed"
