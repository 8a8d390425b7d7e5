#include "LinuxProc.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "zelmik/Handles.h"
#include "zelmik/internal/WholeFile.h"

namespace linuxproc {
namespace {

// A directory search: it fails with INVALID_HANDLE_VALUE and ends with
// FindClose rather than CloseHandle.
class FindHandle : public zelmik::UniqueObject<HANDLE, &FindClose> {
 public:
  explicit FindHandle(HANDLE h) : UniqueObject(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
};

std::string ProcPath(int pid, const std::string& rest) { return "Z:\\proc\\" + std::to_string(pid) + "\\" + rest; }

// The number after "Key:" in a /proc status file; 0 when absent.
std::uint64_t StatusField(const std::string& status, const std::string& key) {
  const std::string lines = "\n" + status;
  auto at = lines.find("\n" + key + ":");
  if (at == std::string::npos) return 0;
  return std::strtoull(lines.c_str() + at + key.size() + 2, nullptr, 10);
}

// The numeric entries of a /proc folder: pids, or a process's thread ids.
template <typename Visit>
void ForEachNumberedEntry(const std::string& pattern, Visit visit) {
  WIN32_FIND_DATAA entry;
  FindHandle find(FindFirstFileA(pattern.c_str(), &entry));
  if (!find) return;
  do {
    char* end = nullptr;
    const long number = std::strtol(entry.cFileName, &end, 10);
    if (number > 0 && !*end) visit(static_cast<int>(number));
  } while (FindNextFileA(find.Get(), &entry));
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& content) {
  return zelmik::internal::ReadWholeFile(path, content);
}

bool Readable() { return OwnPid() > 0; }

int OwnPid() {
  std::string stat;
  if (!ReadWholeFile("Z:\\proc\\self\\stat", stat)) return 0;
  return static_cast<int>(std::strtol(stat.c_str(), nullptr, 10));
}

std::vector<int> PidsWithMarker(const std::string& marker) {
  std::vector<int> pids;
  ForEachNumberedEntry("Z:\\proc\\*", [&](int pid) {
    std::string cmdline;
    if (ReadWholeFile(ProcPath(pid, "cmdline"), cmdline) && cmdline.find(marker) != std::string::npos)
      pids.push_back(pid);
  });
  return pids;
}

std::uint64_t CpuTicks(int pid) {
  std::string stat;
  if (pid <= 0 || !ReadWholeFile(ProcPath(pid, "stat"), stat)) return 0;
  // Fields after the command name in parentheses, which may hold spaces:
  // state is field 3, utime 14 and stime 15.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  std::uint64_t ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n == 14 || n == 15) ticks += std::strtoull(field.c_str(), nullptr, 10);
  return ticks;
}

std::uint64_t RssAnonKiB(int pid) {
  std::string status;
  if (pid <= 0 || !ReadWholeFile(ProcPath(pid, "status"), status)) return 0;
  return StatusField(status, "RssAnon");
}

Sample SampleProcess(int pid) {
  Sample sample;
  std::string status;
  if (pid <= 0 || !ReadWholeFile(ProcPath(pid, "status"), status)) return sample;
  sample.cpuTicks = CpuTicks(pid);
  sample.rssAnonKiB = StatusField(status, "RssAnon");
  // The status of a process counts only its first thread's switches.
  ForEachNumberedEntry(ProcPath(pid, "task\\*"), [&](int tid) {
    std::string taskStatus;
    if (!ReadWholeFile(ProcPath(pid, "task\\" + std::to_string(tid) + "\\status"), taskStatus)) return;
    sample.contextSwitches += StatusField(taskStatus, "voluntary_ctxt_switches") +
                              StatusField(taskStatus, "nonvoluntary_ctxt_switches");
    // The first of schedstat's three numbers: nanoseconds run, exact where
    // utime and stime count whole clock ticks.
    std::string schedstat;
    if (ReadWholeFile(ProcPath(pid, "task\\" + std::to_string(tid) + "\\schedstat"), schedstat))
      sample.cpuNs += std::strtoull(schedstat.c_str(), nullptr, 10);
    ++sample.threads;
  });
  sample.ok = sample.threads > 0;
  return sample;
}

}  // namespace linuxproc
