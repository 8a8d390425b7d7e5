#!/usr/bin/env bash
# zelmik_c.h in every C standard from C89 to C17 and in C++ from C++98 to
# C++20, with every warning an error: a file that uses its types and calls
# its functions compiles, and what it calls has C's names (extern "C"), not
# C++'s, whichever language compiled it.
# usage: header-compiles.sh C_COMPILER CXX_COMPILER INCLUDE_DIR
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 C_COMPILER CXX_COMPILER INCLUDE_DIR" >&2; exit 2; }
cc=$1 cxx=$2 include=$3
prefix=${cc%-gcc*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "header: $*" >&2; status=1; }

cat >"$work/use.c" <<'SOURCE'
#include <string.h>

#include "zelmik/zelmik_c.h"

static void ZELMIK_CALL OnLoad(void *context) { (void)context; }
static int ZELMIK_CALL OnSwitchRequest(void *context, short from, short to, short flags, short trigger) {
  (void)context;
  return from + to + flags + trigger;
}
static void ZELMIK_CALL OnLine(void *context, const char *line) {
  (void)context;
  (void)line;
}

int use(void) {
  zelmik_events events;
  zelmik_connector *connector;
  wchar_t name[ZELMIK_TEXT_SIZE];
  short desktop = 0;
  int result;
  memset(&events, 0, sizeof events);
  events.load = OnLoad;
  events.switch_request = OnSwitchRequest;
  connector = zelmik_create(&events, NULL);
  zelmik_set_diagnostics(connector, OnLine, NULL);
  result = zelmik_connect_w(connector, L"Use") + zelmik_current_desktop(connector, &desktop) +
           zelmik_get_desktop_name_w(connector, 1, name, ZELMIK_TEXT_SIZE);
  result += zelmik_run_message_loop(connector, 0, NULL);
  zelmik_destroy(connector);
  return result == ZELMIK_OK ? ZELMIK_FAILED : ZELMIK_NO_VALUE;
}
SOURCE

flags=(-Wall -Wextra -Werror -pedantic-errors -I "$include" -c)
for std in c89 c99 c11 c17; do
  "$cc" -std=$std "${flags[@]}" -x c "$work/use.c" -o "$work/$std.o" || { fail "does not compile as $std"; continue; }
  grep -q '__imp__\{0,1\}zelmik_create\b' <<<"$("$prefix-nm" -u "$work/$std.o")" || fail "$std: no C name for zelmik_create"
done
for std in c++98 c++11 c++17 c++20; do
  "$cxx" -std=$std "${flags[@]}" -x c++ "$work/use.c" -o "$work/$std.o" || { fail "does not compile as $std"; continue; }
  grep -q '__imp__\{0,1\}zelmik_create\b' <<<"$("$prefix-nm" -u "$work/$std.o")" ||
    fail "$std: zelmik_create is not declared extern \"C\": $("$prefix-nm" -u "$work/$std.o" | grep zelmik_create)"
done
[ $status -eq 0 ] && echo "header: compiles as C89, C99, C11, C17 and C++98, C++11, C++17, C++20, with C's names"
exit $status
