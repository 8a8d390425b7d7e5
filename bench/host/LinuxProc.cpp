#include "LinuxProc.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "zelmik/Handles.h"

namespace bench {
namespace {

// A directory search: it fails with INVALID_HANDLE_VALUE and ends with
// FindClose rather than CloseHandle.
class FindHandle : public zelmik::UniqueObject<HANDLE, &FindClose> {
 public:
  explicit FindHandle(HANDLE h) : UniqueObject(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
};

// /proc files report a size of 0: read until the end.
bool ReadWhole(const std::string& path, std::string& out) {
  zelmik::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  if (!file) return false;
  out.clear();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  return true;
}

std::string ProcPath(int pid, const std::string& rest) { return "Z:\\proc\\" + std::to_string(pid) + "\\" + rest; }

// The number after "Key:" in a /proc status file; 0 when absent.
std::uint64_t StatusField(const std::string& status, const std::string& key) {
  auto at = status.find("\n" + key + ":");
  if (at == std::string::npos) return 0;
  return std::strtoull(status.c_str() + at + key.size() + 2, nullptr, 10);
}

}  // namespace

bool LinuxProcReadable() {
  std::string stat;
  return ReadWhole("Z:\\proc\\self\\stat", stat) && !stat.empty();
}

std::vector<int> LinuxPidsWithMarker(const std::string& marker) {
  std::vector<int> pids;
  WIN32_FIND_DATAA entry;
  FindHandle find(FindFirstFileA("Z:\\proc\\*", &entry));
  if (!find) return pids;
  do {
    char* end = nullptr;
    long pid = std::strtol(entry.cFileName, &end, 10);
    if (pid <= 0 || *end) continue;
    std::string cmdline;
    if (ReadWhole(ProcPath(pid, "cmdline"), cmdline) && cmdline.find(marker) != std::string::npos)
      pids.push_back(static_cast<int>(pid));
  } while (FindNextFileA(find.Get(), &entry));
  return pids;
}

LinuxSample SampleLinuxProcess(int pid) {
  LinuxSample sample;
  std::string stat, status;
  if (!ReadWhole(ProcPath(pid, "stat"), stat) || !ReadWhole(ProcPath(pid, "status"), status)) return sample;
  // Fields after the command name in parentheses, which may hold spaces:
  // state is field 3, utime 14 and stime 15.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return sample;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n == 14 || n == 15) sample.cpuTicks += std::strtoull(field.c_str(), nullptr, 10);
  sample.rssAnonKiB = StatusField("\n" + status, "RssAnon");

  // The status of a process counts only its first thread's switches.
  WIN32_FIND_DATAA entry;
  FindHandle find(FindFirstFileA(ProcPath(pid, "task\\*").c_str(), &entry));
  if (!find) return sample;
  do {
    char* end = nullptr;
    long tid = std::strtol(entry.cFileName, &end, 10);
    if (tid <= 0 || *end) continue;
    std::string taskStatus;
    if (!ReadWhole(ProcPath(pid, "task\\" + std::to_string(tid) + "\\status"), taskStatus)) continue;
    std::string lines = "\n" + taskStatus;
    sample.contextSwitches +=
        StatusField(lines, "voluntary_ctxt_switches") + StatusField(lines, "nonvoluntary_ctxt_switches");
    // The first of schedstat's three numbers: nanoseconds run, exact where
    // utime and stime count whole clock ticks.
    std::string schedstat;
    if (ReadWhole(ProcPath(pid, "task\\" + std::to_string(tid) + "\\schedstat"), schedstat))
      sample.cpuNs += std::strtoull(schedstat.c_str(), nullptr, 10);
    ++sample.threads;
  } while (FindNextFileA(find.Get(), &entry));
  sample.ok = sample.threads > 0;
  return sample;
}

}  // namespace bench
