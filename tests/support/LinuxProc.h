// The Linux side of a Wine process, read from /proc through Wine's Z: drive
// (which maps to /), for the tests and the bench: Wine reports no CPU time or
// memory of another process. Wine gives a Windows program no way to learn
// the Linux pid of a process, so processes are found by a marker in their
// command line, which Wine copies into /proc/PID/cmdline. Every Wine session
// on the machine shows in /proc, and their Windows process ids repeat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linuxproc {

// The whole file, read until it ends: files under /proc report a size of 0.
// False when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& content);

// True when Z:\proc can be read from this process.
bool Readable();
// This process's Linux pid; 0 when /proc cannot be read.
int OwnPid();
// The Linux pids whose command line contains `marker`.
std::vector<int> PidsWithMarker(const std::string& marker);

// utime + stime of the whole process, in clock ticks; 0 when unreadable.
std::uint64_t CpuTicks(int pid);
// Private resident memory (RssAnon), in KiB; 0 when unreadable.
std::uint64_t RssAnonKiB(int pid);

struct Sample {
  bool ok = false;
  std::uint64_t cpuTicks = 0;         // as CpuTicks
  std::uint64_t contextSwitches = 0;  // voluntary + involuntary, summed over all its threads
  std::uint64_t cpuNs = 0;            // time on a CPU, summed over all its threads (schedstat), in ns
  std::uint64_t rssAnonKiB = 0;       // as RssAnonKiB
  int threads = 0;
};
Sample SampleProcess(int pid);

}  // namespace linuxproc
