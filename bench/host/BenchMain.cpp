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
#include "LinuxProc.h"
#include "Measure.h"
#include "Report.h"
#include "Side.h"

namespace bench {
namespace {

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

std::string Folder(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return Folder(path);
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
  Results results{a, b};
  results.idleSeconds = o.idleSeconds;
  results.linuxReadable = linux;
  if (upA && upB) {
    MeasureMessages(host, a, b, o.iterations, o.block);
    results.taskMs = MeasureTask(host, o.task, o.tasks, results.taskFault);
    PumpFor(1000);  // let both settle after the traffic
    host.TakeRequestCount();
    if (a.linuxPid) results.idleA.before = SampleLinuxProcess(a.linuxPid);
    if (b.linuxPid) results.idleB.before = SampleLinuxProcess(b.linuxPid);
    PumpFor(static_cast<DWORD>(o.idleSeconds) * 1000);
    if (a.linuxPid) results.idleA.after = SampleLinuxProcess(a.linuxPid);
    if (b.linuxPid) results.idleB.after = SampleLinuxProcess(b.linuxPid);
    results.idleRequests = host.TakeRequestCount();
  }
  Shutdown(host, a);
  Shutdown(host, b);

  return PrintReport(results) ? 0 : 1;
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
