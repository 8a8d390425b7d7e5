// One of the programs under test, and everything measured on it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "ChildProcess.h"

namespace bench {

// The three message timings, in microseconds: an unlock until its switch
// reaches the host, the unlock's whole round trip, and a notification's.
struct MessageTimes {
  std::vector<double> unlockArrivalUs, unlockRoundTripUs, notifyUs;
  // The three in that order, for code that treats them alike.
  std::array<std::vector<double>*, 3> Series() { return {&unlockArrivalUs, &unlockRoundTripUs, &notifyUs}; }
};

struct Side {
  std::string label;  // as printed
  std::string exe;
  std::string name;  // the plugin name it registers under
  std::string args;
  std::int32_t id = 0;
  ChildProcess process;
  PluginRecord* record = nullptr;
  HWND form = nullptr;
  int linuxPid = 0;
  std::vector<double> startupMs, shutdownMs;
  // Warm: thousands of messages to one long-running process. Cold: a few
  // after each of many starts, as a plugin woken a few times an hour meets
  // them. First: the first of each kind after each of those starts.
  MessageTimes warm, cold, first;
  int messagesAnswered = 0;  // unlocks and notifications, all phases
  // The program's own CPU time (all its threads) across the warm messages,
  // and how many it answered meanwhile.
  std::uint64_t warmCpuNs = 0;
  int warmMessages = 0;
  std::vector<std::string> faults;
};

// Notes a break of the protocol once; a side with faults gets no verdicts.
inline void Fault(Side& side, const std::string& what) {
  if (std::find(side.faults.begin(), side.faults.end(), what) == side.faults.end()) side.faults.push_back(what);
}

}  // namespace bench
