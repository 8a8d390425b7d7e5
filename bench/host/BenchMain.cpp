// zelmik_bench: plays the Zelmik host and times programs under test against
// the bare baseline and against a second copy of the baseline (the twin, the
// noise floor of every ratio), all running at once, interleaved in small
// blocks whose order turns, so that the drift of Wine's timings falls on all
// alike.
//
//   zelmik_bench [--plugin EXE [--name NAME] [--plugin-args ARGS] [--no-dialog] [--against NAME]]...
//                [--baseline EXE] [--task EXE] [--self]
//                [--iterations N] [--block N] [--starts N] [--cold-starts N] [--cold-messages N]
//                [--tasks N] [--idle-seconds N] [--dump-startups] [--show-threads]
//
// Each --plugin adds a program under test; --name is the plugin name it
// registers (default "Resumora"), --plugin-args what its command line
// carries, --no-dialog that it has no dialog to open on NTF_CONFIGURE,
// --against NAME that its message, start-up and shutdown rows are printed
// once more against the program under test registered as NAME, in a table of
// their own. Without --plugin the one program under test is Resumora.exe;
// --self leaves only the twin. --dump-startups prints every start-up time, in order. The messages
// are timed twice: warm, --iterations of each kind to programs that stay,
// and cold, --cold-messages of each kind after each of --cold-starts starts.
// --show-threads prints the thread id of each resident program, as a
// wineserver trace (wineserver -d1) names it. Every program defaults to the
// bench's own folder.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "LinuxProc.h"
#include "Measure.h"
#include "Report.h"
#include "Side.h"

namespace bench {
namespace {

struct Tested {
  explicit Tested(std::string path) : exe(std::move(path)) {}
  std::string exe, name = "Resumora", args, against;
  bool dialog = true;
};

struct Options {
  std::vector<Tested> tested;
  std::string baseline, task;
  bool self = false;
  bool dumpStartups = false;
  bool showThreads = false;
  int iterations = 5000;
  int block = 2;
  // Under Wine on a shared machine start-ups fall into modes some tens of
  // milliseconds apart, as the load comes and goes: the medians of two
  // identical programs were up to 11 % apart at 100 starts each and up to
  // 3.3 % at 200; 300 is meant to keep them within 3.
  int starts = 300;
  // A plugin is woken a few times an hour: what the first messages after a
  // start cost is what it pays. 100 starts of 10 messages give 1000 timings
  // of each kind, and 100 of the first message after a start.
  int coldStarts = 100;
  int coldMessages = 10;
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

std::vector<linuxproc::Sample> SampleAll(const std::vector<Side*>& sides) {
  std::vector<linuxproc::Sample> samples;
  for (const Side* side : sides)
    samples.push_back(side->linuxPid ? linuxproc::SampleProcess(side->linuxPid) : linuxproc::Sample{});
  return samples;
}

int Run(const Options& o) {
  BenchHost host(kUnlockDesktop);
  // Fixed in place: the sides refer to records of the host and own processes.
  std::vector<std::unique_ptr<Side>> owned;
  auto add = [&owned](std::string label, std::string exe, std::string name, std::string args, std::int32_t id) {
    auto side = std::make_unique<Side>();
    side->label = std::move(label), side->exe = std::move(exe), side->name = std::move(name);
    side->args = std::move(args), side->id = id;
    owned.push_back(std::move(side));
    return owned.back().get();
  };
  Side* baseline = add("baseline", o.baseline, "Baseline", "Baseline", 6);
  Side* twin = add("Twin", o.baseline, "Twin", "Twin", 7);
  std::vector<Side*> tested;
  std::vector<bool> dialog;
  std::int32_t nextId = 5;
  for (const Tested& t : o.tested) {
    tested.push_back(add(t.name, t.exe, t.name, t.args, nextId));
    dialog.push_back(t.dialog);
    nextId = nextId == 5 ? 10 : nextId + 1;  // 6, 7 are the baselines', 9 the task's
  }
  std::vector<Side*> all{baseline, twin};
  all.insert(all.end(), tested.begin(), tested.end());

  std::printf("== against baseline (%s), twin of the baseline beside:", o.baseline.c_str());
  for (const Side* t : tested) std::printf(" %s (%s %s)", t->label.c_str(), t->exe.c_str(), t->args.c_str());
  std::printf("\n");
  std::fflush(stdout);
  MeasureStartups(host, all, o.starts);
  MeasureColdMessages(host, all, o.coldStarts, o.coldMessages, o.block);
  if (o.dumpStartups)
    for (const Side* side : all) {
      std::printf("start-ups of %s, ms, in order:", side->label.c_str());
      for (double ms : side->startupMs) std::printf(" %.1f", ms);
      std::printf("\nshutdowns of %s, ms, in order:", side->label.c_str());
      for (double ms : side->shutdownMs) std::printf(" %.2f", ms);
      std::printf("\n");
    }

  // All resident at once for the message timings and the idle figures.
  bool up = true;
  std::vector<std::string> markers;
  for (Side* side : all) {
    markers.push_back(NextMarker());
    up = Launch(host, *side, markers.back()) >= 0 && Load(host, *side) && up;
  }
  if (o.showThreads)
    for (const Side* side : all) std::printf("thread %04lx %s\n", side->process.ThreadId(), side->label.c_str());
  std::fflush(stdout);
  bool linux = linuxproc::Readable();
  if (linux)
    for (std::size_t i = 0; i < all.size(); ++i) FindLinuxPid(*all[i], markers[i]);

  std::vector<Results> results;
  for (Side* t : tested) {
    results.emplace_back(*t, *baseline, *twin);
    results.back().idleSeconds = o.idleSeconds;
    results.back().linuxReadable = linux;
  }
  if (up) {
    // The programs' own CPU time across the warm messages: what each spends
    // per message in its own process, Wine's code in it included, as a time
    // that waiting for the others does not lengthen.
    std::vector<linuxproc::Sample> busyBefore = SampleAll(all);
    for (Side* side : all) side->warmMessages = -side->messagesAnswered;
    MeasureMessages(host, all, o.iterations, o.block);
    std::vector<linuxproc::Sample> busyAfter = SampleAll(all);
    for (std::size_t i = 0; i < all.size(); ++i) {
      all[i]->warmMessages += all[i]->messagesAnswered;
      if (busyBefore[i].ok && busyAfter[i].ok) all[i]->warmCpuNs = busyAfter[i].cpuNs - busyBefore[i].cpuNs;
    }
    if (!tested.empty()) results[0].taskMs = MeasureTask(host, o.task, o.tasks, results[0].taskFault);
    PumpFor(1000);  // let all settle after the traffic
    host.TakeRequestCount();
    std::vector<linuxproc::Sample> before = SampleAll(all);
    PumpFor(static_cast<DWORD>(o.idleSeconds) * 1000);
    std::vector<linuxproc::Sample> after = SampleAll(all);
    int idleRequests = host.TakeRequestCount();
    for (std::size_t i = 0; i < tested.size(); ++i) {
      Results& r = results[i];
      r.idleB = {before[0], after[0]};
      r.idleTwin = {before[1], after[1]};
      r.idleA = {before[2 + i], after[2 + i]};
      r.idleRequests = idleRequests;
    }
    // Last, since it can only add: the dialog opened and closed once.
    for (std::size_t i = 0; i < tested.size(); ++i) {
      if (!dialog[i] || !OpenAndCloseDialog(host, *tested[i])) continue;
      PumpFor(1000);
      results[i].dialogOpened = true;
      if (tested[i]->linuxPid) results[i].afterDialog = linuxproc::SampleProcess(tested[i]->linuxPid);
    }
  }
  for (Side* side : all) Shutdown(host, *side);

  bool valid = true;
  if (tested.empty()) {
    Results self(*twin, *baseline, *twin);
    valid = PrintReport(self);
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    std::printf("%s-- %s against baseline\n", i ? "\n" : "", tested[i]->label.c_str());
    valid = PrintReport(results[i]) && valid;
  }
  for (std::size_t i = 0; i < tested.size(); ++i) {
    const std::string& against = o.tested[i].against;
    if (against.empty()) continue;
    auto reference = std::find_if(tested.begin(), tested.end(), [&](const Side* t) { return t->label == against; });
    if (reference == tested.end()) {
      std::printf("\n-- %s: no program under test is named %s\n", tested[i]->label.c_str(), against.c_str());
      valid = false;
      continue;
    }
    std::printf("\n-- %s against %s\n", tested[i]->label.c_str(), against.c_str());
    valid = PrintComparison(*tested[i], **reference, *baseline, *twin) && valid;
  }
  return valid ? 0 : 1;
}

bool ParseArgs(int argc, char** argv, Options& o) {
  std::string here = OwnFolder();
  o.baseline = here + "Baseline.exe";
  o.task = here + "UnlockTask.exe";
  // The program under test that --name and the like apply to.
  auto last = [&]() -> Tested& {
    if (o.tested.empty()) o.tested.emplace_back(here + "Resumora.exe");
    return o.tested.back();
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--plugin") o.tested.emplace_back(value());
    else if (arg == "--name") last().name = value();
    else if (arg == "--plugin-args") last().args = value();
    else if (arg == "--no-dialog") last().dialog = false;
    else if (arg == "--against") last().against = value();
    else if (arg == "--baseline") o.baseline = value();
    else if (arg == "--task") o.task = value();
    else if (arg == "--self") o.self = true;
    else if (arg == "--dump-startups") o.dumpStartups = true;
    else if (arg == "--show-threads") o.showThreads = true;
    else if (arg == "--iterations") o.iterations = std::atoi(value());
    else if (arg == "--block") o.block = std::atoi(value());
    else if (arg == "--starts") o.starts = std::atoi(value());
    else if (arg == "--cold-starts") o.coldStarts = std::atoi(value());
    else if (arg == "--cold-messages") o.coldMessages = std::atoi(value());
    else if (arg == "--tasks") o.tasks = std::atoi(value());
    else if (arg == "--idle-seconds") o.idleSeconds = std::atoi(value());
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  if (o.self) o.tested.clear();
  else last();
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
