// The table of one comparison, with a verdict per row.
#pragma once

#include <string>
#include <vector>

#include "Measure.h"
#include "Side.h"

namespace bench {

struct Results {
  Results(const Side& tested, const Side& baseline) : a(tested), b(baseline) {}
  const Side& a;  // the program under test
  const Side& b;  // the baseline
  std::vector<double> taskMs;
  std::string taskFault;
  Idle idleA, idleB;
  int idleSeconds = 0;
  int idleRequests = 0;  // requests that reached the host while both were idle
  bool linuxReadable = false;
};

// Prints the table; false when a program broke the protocol (its rows then
// say INVALID).
bool PrintReport(const Results& r);

}  // namespace bench
