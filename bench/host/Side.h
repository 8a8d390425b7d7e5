// One of the programs under test, and everything measured on it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "ChildProcess.h"

namespace bench {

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
  std::vector<double> startupMs, shutdownMs, unlockArrivalUs, unlockRoundTripUs, notifyUs;
  std::vector<std::string> faults;
};

// Notes a break of the protocol once; a side with faults gets no verdicts.
inline void Fault(Side& side, const std::string& what) {
  if (std::find(side.faults.begin(), side.faults.end(), what) == side.faults.end()) side.faults.push_back(what);
}

}  // namespace bench
