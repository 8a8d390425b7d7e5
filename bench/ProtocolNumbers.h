/* The protocol's numbers for the two runtime-free C programs, made from the
 * host link's one table (zelmik/Protocol.h): MSG_SWITCHDESKTOP is 1803, and
 * so on, as in C++. */
#pragma once

#include "zelmik/Protocol.h"

#define BENCH_PROTOCOL_NUMBER(name, number) name = number,
enum { ZELMIK_PLAIN_REQUESTS(BENCH_PROTOCOL_NUMBER) };
enum { ZELMIK_PLUGIN_RECORDS(BENCH_PROTOCOL_NUMBER) };
enum { ZELMIK_HOST_RECORDS(BENCH_PROTOCOL_NUMBER) };
enum { ZELMIK_NOTIFICATIONS(BENCH_PROTOCOL_NUMBER) };
#undef BENCH_PROTOCOL_NUMBER
