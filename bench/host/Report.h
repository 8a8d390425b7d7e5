// The table of one program under test against the baseline, with the noise
// floor of the same run (a second baseline against the first) beside every
// ratio and a verdict per row.
#pragma once

#include <string>
#include <vector>

#include "Measure.h"
#include "Side.h"

namespace bench {

struct Results {
  Results(const Side& tested, const Side& baseline, const Side& twin) : a(tested), b(baseline), twin(twin) {}
  const Side& a;     // the program under test
  const Side& b;     // the baseline
  const Side& twin;  // a second baseline: how far noise alone moves a ratio
  std::vector<double> taskMs;
  std::string taskFault;
  Idle idleA, idleB, idleTwin;
  int idleSeconds = 0;
  int idleRequests = 0;  // requests that reached the host while all were idle
  bool linuxReadable = false;
  bool dialogOpened = false;      // the program under test showed and hid its dialog
  linuxproc::Sample afterDialog;  // its sample after that
};

// Prints the table; false when a program broke the protocol (its rows then
// say INVALID).
bool PrintReport(const Results& r);

// Prints the message, start-up and shutdown rows of one program under test
// against another (`reference`) of the same run, the noise floor still the
// twin's ratio to the baseline; the message rows must lie within 1.03x of
// the reference beyond that floor. False when either broke the protocol.
bool PrintComparison(const Side& a, const Side& reference, const Side& baseline, const Side& twin);

}  // namespace bench
