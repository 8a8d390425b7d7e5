// The measurements, each on the host's thread: the host answers the programs
// while they run, from the message pumping inside these calls.
#pragma once

#include <string>
#include <vector>

#include "BenchHost.h"
#include "LinuxProc.h"
#include "Side.h"

namespace bench {

// The desktop that the host holds as every plugin's option 1.
inline constexpr std::int32_t kUnlockDesktop = 3;

// A command-line argument unique to one start, by which its Linux process is
// found.
std::string NextMarker();

// Starts the side's program and runs the host until it has announced its
// reply block; returns the milliseconds that took, or a negative value.
double Launch(BenchHost& host, Side& side, const std::string& marker);
// Sends NTF_LOAD and checks what the plugin registered in it; finds the form.
bool Load(BenchHost& host, Side& side);
// Sends NTF_SHUTDOWN and waits for MSG_DISCONNECT and the process's end;
// returns the milliseconds from the send until the process had ended, or a
// negative value.
double Shutdown(BenchHost& host, Side& side);
// Sends NTF_CONFIGURE, waits for the form to be shown, and closes it as the
// user would (the close box's SC_CLOSE, which hides it); false when it did
// not go so.
bool OpenAndCloseDialog(BenchHost& host, Side& side);

// `rounds` starts (each followed by its shutdown) of every side, one after
// the other, in an order shuffled each round.
void MeasureStartups(BenchHost& host, const std::vector<Side*>& sides, int rounds);
// Unlocks and notifications to all resident programs, in blocks of `block`
// whose order turns by one side each time, after two warm-up blocks.
void MeasureMessages(BenchHost& host, const std::vector<Side*>& sides, int iterations, int block);
// `starts` times: every side started, `messages` unlocks and notifications
// to each in turned blocks, counted from the first, then every side shut
// down. What a plugin that meets only a few messages after its start pays.
void MeasureColdMessages(BenchHost& host, const std::vector<Side*>& sides, int starts, int messages, int block);
// Starts of the scheduled-task program until its request arrives, in ms.
std::vector<double> MeasureTask(BenchHost& host, const std::string& exe, int runs, std::string& fault);

// What the Linux side saw of a program across the idle span.
struct Idle {
  linuxproc::Sample before, after;
  bool Ok() const { return before.ok && after.ok; }
  long long Ticks() const { return static_cast<long long>(after.cpuTicks - before.cpuTicks); }
  long long Switches() const { return static_cast<long long>(after.contextSwitches - before.contextSwitches); }
};

void FindLinuxPid(Side& side, const std::string& marker);

}  // namespace bench
