// The Linux side of a Wine process, read from /proc through Wine's Z: drive
// (which maps to /). Wine gives a Windows program no way to learn the Linux
// pid of a process, so processes are found by a marker in their command line,
// which Wine copies into /proc/PID/cmdline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct LinuxSample {
  bool ok = false;
  std::uint64_t cpuTicks = 0;         // utime + stime of the whole process, in clock ticks
  std::uint64_t contextSwitches = 0;  // voluntary + involuntary, summed over all its threads
  std::uint64_t cpuNs = 0;            // time on a CPU, summed over all its threads (schedstat), in ns
  std::uint64_t rssAnonKiB = 0;       // private resident memory
  int threads = 0;
};

// True when Z:\proc can be read from this process.
bool LinuxProcReadable();
// The Linux pids whose command line contains `marker`.
std::vector<int> LinuxPidsWithMarker(const std::string& marker);
LinuxSample SampleLinuxProcess(int pid);

}  // namespace bench
