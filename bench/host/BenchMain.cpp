// zelmik_bench: plays the Zelmik host and times a plugin against the bare
// baseline, both running at once, interleaved in small blocks whose order
// alternates, so that the drift of Wine's timings falls on both alike.
//
//   zelmik_bench [--plugin EXE] [--name NAME] [--plugin-args ARGS]
//                [--baseline EXE] [--task EXE] [--self]
//                [--iterations N] [--block N] [--starts N] [--tasks N] [--idle-seconds N]
//
// --self runs the baseline against a second baseline instead of the plugin:
// its ratios show how far from 1.00 noise alone takes them. --name is the
// plugin name that the program under test registers (default "Resumora"),
// --plugin-args what its command line carries.
// Every program defaults to the bench's own folder.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "ChildProcess.h"
#include "Clock.h"
#include "LinuxProc.h"
#include "Stats.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace bench {
namespace {

constexpr std::int32_t kUnlockDesktop = 3;
constexpr UINT kSessionChange = 0x2B1;
constexpr WPARAM kSessionUnlock = 8;
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kExitTimeoutMs = 10000;
constexpr std::int32_t kTaskPluginNumber = 9;

struct Options {
  std::string plugin, baseline, task;
  std::string pluginName = "Resumora", pluginArgs;
  bool self = false;
  int iterations = 5000;
  int block = 2;
  int starts = 30;
  int tasks = 20;
  int idleSeconds = 5;
};

// One of the two programs under test, and everything measured on it.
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
  std::vector<double> startupMs, unlockArrivalUs, unlockRoundTripUs, notifyUs;
  std::vector<std::string> faults;
};

std::string Folder(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return Folder(path);
}

std::string NextMarker() {
  static int counter = 0;
  return "zelmik-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

void Fault(Side& side, const std::string& what) {
  if (std::find(side.faults.begin(), side.faults.end(), what) == side.faults.end()) side.faults.push_back(what);
}

// Starts the side's program and runs the host until it has announced its
// reply block; returns the time that took, or a negative value.
double Launch(BenchHost& host, Side& side, const std::string& marker) {
  side.record = &host.Expect(side.name, side.id);
  std::string args = side.args.empty() ? marker : side.args + " " + marker;
  std::int64_t startedAt = Now();
  if (!side.process.Start(side.exe, args)) {
    Fault(side, "CreateProcess failed for " + side.exe);
    return -1;
  }
  PluginRecord* record = side.record;
  if (!PumpUntil([record] { return record->sharedMemory; }, kStartTimeoutMs, side.process.Handle())) {
    Fault(side, record->connector ? "registered but announced no reply block" : "never registered");
    return -1;
  }
  return TicksToMicroseconds(record->sharedMemoryAt - startedAt) / 1000.0;
}

// Sends NTF_LOAD and checks what the plugin registered in it.
bool Load(BenchHost& host, Side& side) {
  if (!host.Notify(*side.record, zelmik::NTF_LOAD)) {
    Fault(side, "NTF_LOAD not answered");
    return false;
  }
  const PluginRecord& r = *side.record;
  if (!r.optionRegistered) Fault(side, "option 1 \"Desktop\" not registered on load");
  if (r.loadSettings < 1) Fault(side, "no MSG_LOADSETTINGS on load");
  if (!r.exceptionWindow || r.exceptionType != 4) Fault(side, "no switching exception of type 4 on load");
  for (const auto& f : r.faults) Fault(side, f);
  std::string title = side.name + " - Zelmik";
  side.form = FindWindowA(nullptr, title.c_str());
  DWORD owner = 0;
  if (side.form) GetWindowThreadProcessId(side.form, &owner);
  if (!side.form || owner != GetProcessId(side.process.Handle())) {
    Fault(side, "no form window \"" + title + "\" in its process");
    side.form = nullptr;
    return false;
  }
  return true;
}

void Shutdown(BenchHost& host, Side& side) {
  if (!side.record || !side.process.Running()) return;
  if (!host.Notify(*side.record, zelmik::NTF_SHUTDOWN)) Fault(side, "NTF_SHUTDOWN not answered");
  HANDLE process = side.process.Handle();
  if (!PumpUntil([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, kExitTimeoutMs, process))
    Fault(side, "did not exit after NTF_SHUTDOWN");
  if (!side.record->disconnected) Fault(side, "exited without MSG_DISCONNECT");
  side.process.Close();
}

void MeasureStartups(BenchHost& host, Side& a, Side& b, int pairs) {
  // A program that fails once fails every time: stop rather than wait out
  // every time limit.
  for (int i = 0; i < pairs && a.faults.empty() && b.faults.empty(); ++i) {
    Side* order[2] = {&a, &b};
    if (i % 2) std::swap(order[0], order[1]);
    for (Side* side : order) {
      double ms = Launch(host, *side, NextMarker());
      if (ms >= 0 && Load(host, *side)) side->startupMs.push_back(ms);
      Shutdown(host, *side);
    }
  }
}

void MeasureUnlock(Side& side, bool keep) {
  PluginRecord& r = *side.record;
  int before = r.switches;
  std::int64_t sentAt = Now();
  DWORD_PTR answer = 0;
  BOOL answered = SendMessageTimeoutA(side.form, kSessionChange, kSessionUnlock, 0, SMTO_NORMAL, 10000, &answer);
  std::int64_t returnedAt = Now();
  if (!answered || r.switches != before + 1) {
    Fault(side, "an unlock did not bring exactly one MSG_SWITCHDESKTOP");
    return;
  }
  if (r.switchWParam != static_cast<WPARAM>(side.id) << 16 || r.switchLParam != kUnlockDesktop)
    Fault(side, "MSG_SWITCHDESKTOP with wrong values");
  if (answer != 0) Fault(side, "WM_WTSSESSION_CHANGE not answered 0");
  if (!keep) return;
  side.unlockArrivalUs.push_back(TicksToMicroseconds(r.switchAt - sentAt));
  side.unlockRoundTripUs.push_back(TicksToMicroseconds(returnedAt - sentAt));
}

void MeasureNotification(BenchHost& host, Side& side, bool keep) {
  // NTF_SWITCHED from desktop 2 to 3, flags 0, trigger 1: halves that fit.
  WPARAM wParam = 1u << 16;
  LPARAM lParam = 2 | (3 << 16);
  std::int64_t sentAt = Now();
  bool answered = host.Notify(*side.record, zelmik::NTF_SWITCHED, wParam, lParam);
  std::int64_t returnedAt = Now();
  if (!answered) {
    Fault(side, "NTF_SWITCHED not answered");
    return;
  }
  if (keep) side.notifyUs.push_back(TicksToMicroseconds(returnedAt - sentAt));
}

void MeasureMessages(BenchHost& host, Side& a, Side& b, const Options& o) {
  int blocks = (o.iterations + o.block - 1) / o.block;
  constexpr int kWarmUpBlocks = 2;
  for (int k = 0; k < blocks + kWarmUpBlocks && a.faults.empty() && b.faults.empty(); ++k) {
    bool keep = k >= kWarmUpBlocks;
    Side* order[2] = {&a, &b};
    if (k % 2) std::swap(order[0], order[1]);
    for (Side* side : order)
      for (int i = 0; i < o.block; ++i) MeasureUnlock(*side, keep);
    for (Side* side : order)
      for (int i = 0; i < o.block; ++i) MeasureNotification(host, *side, keep);
  }
}

std::vector<double> MeasureTask(BenchHost& host, const std::string& exe, int runs, std::string& fault) {
  std::vector<double> ms;
  PluginRecord& r = host.Expect("(scheduled task)", kTaskPluginNumber);
  for (int i = 0; i < runs; ++i) {
    ChildProcess task;
    int before = r.switches;
    std::int64_t startedAt = Now();
    if (!task.Start(exe, std::to_string(kUnlockDesktop) + " " + std::to_string(kTaskPluginNumber))) {
      fault = "CreateProcess failed for " + exe;
      return ms;
    }
    HANDLE process = task.Handle();
    if (!PumpUntil([&] { return r.switches > before; }, kStartTimeoutMs, process)) {
      fault = "the task program sent no MSG_SWITCHDESKTOP";
      return ms;
    }
    ms.push_back(TicksToMicroseconds(r.switchAt - startedAt) / 1000.0);
    PumpUntil([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, kExitTimeoutMs, process);
  }
  return ms;
}

struct Idle {
  LinuxSample before, after;
  bool Ok() const { return before.ok && after.ok; }
  long long Ticks() const { return static_cast<long long>(after.cpuTicks - before.cpuTicks); }
  long long Switches() const { return static_cast<long long>(after.contextSwitches - before.contextSwitches); }
};

void FindLinuxPid(Side& side, const std::string& marker) {
  auto pids = LinuxPidsWithMarker(marker);
  if (pids.size() == 1) side.linuxPid = pids[0];
  else Fault(side, "found " + std::to_string(pids.size()) + " Linux processes for it, not one");
}

// ---- Report ------------------------------------------------------------------

const char* Verdict(bool pass, bool valid = true) { return !valid ? "INVALID" : pass ? "PASS" : "MISS"; }

void TimingRow(const char* what, const char* unit, const std::vector<double>& a, const std::vector<double>& b,
               double target, bool valid) {
  Summary sa = Summarize(a), sb = Summarize(b);
  double ratio = sb.median > 0 ? sa.median / sb.median : 0;
  double ratio99 = sb.p99 > 0 ? sa.p99 / sb.p99 : 0;
  valid = valid && sa.count > 0 && sb.count > 0;
  std::printf("%-26s %3s %9.1f %9.1f %+8.1f %7.3fx %9.1f %9.1f %7.3fx  <= %.2fx  %-7s n=%zu/%zu\n", what, unit,
              sa.median, sb.median, sa.median - sb.median, ratio, sa.p99, sb.p99, ratio99, target,
              Verdict(ratio <= target, valid), sa.count, sb.count);
}

// A row of two counts and their verdict, without ratios.
void CountRow(const char* what, const char* unit, long long a, long long b, const char* target, bool pass,
              bool valid, const std::string& note = "") {
  std::printf("%-26s %3s %9lld %9lld %+8lld %8s %9s %9s %8s  %-8s %-7s %s\n", what, unit, a, b, a - b, "", "", "", "",
              target, Verdict(pass, valid), note.c_str());
}

int Run(const Options& o) {
  BenchHost host(kUnlockDesktop);
  Side a, b;
  if (o.self) {
    a.label = "Twin", a.exe = o.baseline, a.name = "Twin", a.args = "Twin";
  } else {
    a.label = o.pluginName, a.exe = o.plugin, a.name = o.pluginName, a.args = o.pluginArgs;
  }
  a.id = 5;
  b.label = "baseline", b.exe = o.baseline, b.name = "Baseline", b.args = "Baseline", b.id = 6;

  std::printf("== %s (%s) against baseline (%s)\n", a.label.c_str(), a.exe.c_str(), b.exe.c_str());
  std::fflush(stdout);
  MeasureStartups(host, a, b, o.starts);

  // Both resident at once for the message timings and the idle figures.
  std::string markerA = NextMarker(), markerB = NextMarker();
  bool upA = Launch(host, a, markerA) >= 0 && Load(host, a);
  bool upB = Launch(host, b, markerB) >= 0 && Load(host, b);
  bool linux = LinuxProcReadable();
  if (linux) {
    FindLinuxPid(a, markerA);
    FindLinuxPid(b, markerB);
  }
  std::vector<double> taskMs;
  std::string taskFault;
  Idle idleA, idleB;
  int idleRequests = 0;
  if (upA && upB) {
    MeasureMessages(host, a, b, o);
    taskMs = MeasureTask(host, o.task, o.tasks, taskFault);
    PumpFor(1000);  // let both settle after the traffic
    host.TakeRequestCount();
    if (a.linuxPid) idleA.before = SampleLinuxProcess(a.linuxPid);
    if (b.linuxPid) idleB.before = SampleLinuxProcess(b.linuxPid);
    PumpFor(static_cast<DWORD>(o.idleSeconds) * 1000);
    if (a.linuxPid) idleA.after = SampleLinuxProcess(a.linuxPid);
    if (b.linuxPid) idleB.after = SampleLinuxProcess(b.linuxPid);
    idleRequests = host.TakeRequestCount();
  }
  Shutdown(host, a);
  Shutdown(host, b);

  bool validA = a.faults.empty(), validB = b.faults.empty(), valid = validA && validB;
  std::printf("%-26s %3s %9s %9s %8s %8s %9s %9s %8s  %-8s %s\n", "measure", "", a.label.c_str(), "baseline",
              "diff", "ratio", (a.label + " p99").substr(0, 9).c_str(), "base p99", "ratio", "target", "verdict");
  TimingRow("unlock -> switch arrives", "us", a.unlockArrivalUs, b.unlockArrivalUs, 1.05, valid);
  TimingRow("unlock round trip", "us", a.unlockRoundTripUs, b.unlockRoundTripUs, 1.05, valid);
  TimingRow("notification round trip", "us", a.notifyUs, b.notifyUs, 1.05, valid);
  TimingRow("start-up to registered", "ms", a.startupMs, b.startupMs, 1.25, valid);

  bool idleValid = valid && idleA.Ok() && idleB.Ok() && idleRequests == 0;
  std::string idleUnit = std::to_string(o.idleSeconds) + "s";
  CountRow("idle CPU ticks", idleUnit.c_str(), idleA.Ticks(), idleB.Ticks(), "== 0", idleA.Ticks() == 0, idleValid);
  CountRow("idle context switches", idleUnit.c_str(), idleA.Switches(), idleB.Switches(), "== 0",
           idleA.Switches() == 0, idleValid,
           "Linux threads " + std::to_string(idleA.after.threads) + "/" + std::to_string(idleB.after.threads));
  long long rssA = static_cast<long long>(idleA.after.rssAnonKiB), rssB = static_cast<long long>(idleB.after.rssAnonKiB);
  CountRow("private memory (RssAnon)", "KiB", rssA, rssB, "<= +1024", rssA - rssB <= 1024, idleValid);

  long long sizeA = FileSize(a.exe), sizeB = FileSize(b.exe);
  std::string imports = ImportedDlls(a.exe);
  std::string lower = imports;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool staticLink = sizeA > 0 && lower.find("libstdc++") == std::string::npos &&
                    lower.find("libgcc") == std::string::npos && lower.find("libwinpthread") == std::string::npos;
  CountRow("executable size", "KiB", sizeA / 1024, sizeB / 1024, "<= 512", sizeA <= 512 * 1024 && staticLink,
           sizeA > 0, std::to_string(sizeA) + " bytes; imports " + imports);

  Summary task = Summarize(taskMs), unlock = Summarize(a.unlockArrivalUs);
  double faster = unlock.median > 0 ? task.median * 1000.0 / unlock.median : 0;
  std::printf("%-26s %3s %9.1f %9s %8s %7.0fx %9.1f %9s %8s  >= 100x  %-7s start -> switch, against %s's unlock -> switch\n",
              "scheduled task instead", "ms", task.median, "", "", faster, task.p99, "", "",
              Verdict(faster >= 100, valid && taskFault.empty() && task.count > 0), a.label.c_str());

  if (!linux) std::printf("note: Z:\\proc is not readable here; the idle rows are INVALID\n");
  if (idleRequests) std::printf("note: %d requests reached the host while both were idle\n", idleRequests);
  for (Side* side : {&a, &b})
    for (const auto& f : side->faults) std::printf("fault (%s): %s\n", side->label.c_str(), f.c_str());
  if (!taskFault.empty()) std::printf("fault (task): %s\n", taskFault.c_str());
  std::fflush(stdout);
  return valid ? 0 : 1;
}

bool ParseArgs(int argc, char** argv, Options& o) {
  std::string here = OwnFolder();
  o.plugin = here + "Resumora.exe";
  o.baseline = here + "Baseline.exe";
  o.task = here + "UnlockTask.exe";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--plugin") o.plugin = value();
    else if (arg == "--baseline") o.baseline = value();
    else if (arg == "--task") o.task = value();
    else if (arg == "--name") o.pluginName = value();
    else if (arg == "--plugin-args") o.pluginArgs = value();
    else if (arg == "--self") o.self = true;
    else if (arg == "--iterations") o.iterations = std::atoi(value());
    else if (arg == "--block") o.block = std::atoi(value());
    else if (arg == "--starts") o.starts = std::atoi(value());
    else if (arg == "--tasks") o.tasks = std::atoi(value());
    else if (arg == "--idle-seconds") o.idleSeconds = std::atoi(value());
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  o.block = std::max(1, o.block);
  return true;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bench::Options options;
  if (!bench::ParseArgs(argc, argv, options)) return 2;
  return bench::Run(options);
}
