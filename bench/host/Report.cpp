#include "Report.h"

#include <cctype>
#include <cstdio>

#include "PeImage.h"
#include "Stats.h"

namespace bench {
namespace {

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

}  // namespace

bool PrintReport(const Results& r) {
  const Side& a = r.a;
  const Side& b = r.b;
  bool validA = a.faults.empty(), validB = b.faults.empty(), valid = validA && validB;
  std::printf("%-26s %3s %9s %9s %8s %8s %9s %9s %8s  %-8s %s\n", "measure", "", a.label.c_str(), "baseline",
              "diff", "ratio", (a.label + " p99").substr(0, 9).c_str(), "base p99", "ratio", "target", "verdict");
  TimingRow("unlock -> switch arrives", "us", a.unlockArrivalUs, b.unlockArrivalUs, 1.05, valid);
  TimingRow("unlock round trip", "us", a.unlockRoundTripUs, b.unlockRoundTripUs, 1.05, valid);
  TimingRow("notification round trip", "us", a.notifyUs, b.notifyUs, 1.05, valid);
  TimingRow("start-up to registered", "ms", a.startupMs, b.startupMs, 1.25, valid);

  bool idleValid = valid && r.idleA.Ok() && r.idleB.Ok() && r.idleRequests == 0;
  std::string idleUnit = std::to_string(r.idleSeconds) + "s";
  CountRow("idle CPU ticks", idleUnit.c_str(), r.idleA.Ticks(), r.idleB.Ticks(), "== 0", r.idleA.Ticks() == 0, idleValid);
  CountRow("idle context switches", idleUnit.c_str(), r.idleA.Switches(), r.idleB.Switches(), "== 0",
           r.idleA.Switches() == 0, idleValid,
           "Linux threads " + std::to_string(r.idleA.after.threads) + "/" + std::to_string(r.idleB.after.threads));
  long long rssA = static_cast<long long>(r.idleA.after.rssAnonKiB), rssB = static_cast<long long>(r.idleB.after.rssAnonKiB);
  CountRow("private memory (RssAnon)", "KiB", rssA, rssB, "<= +1024", rssA - rssB <= 1024, idleValid);

  long long sizeA = FileSize(a.exe), sizeB = FileSize(b.exe);
  std::string imports = ImportedDlls(a.exe);
  std::string lower = imports;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool staticLink = sizeA > 0 && lower.find("libstdc++") == std::string::npos &&
                    lower.find("libgcc") == std::string::npos && lower.find("libwinpthread") == std::string::npos;
  CountRow("executable size", "KiB", sizeA / 1024, sizeB / 1024, "<= 512", sizeA <= 512 * 1024 && staticLink,
           sizeA > 0, std::to_string(sizeA) + " bytes; imports " + imports);

  Summary task = Summarize(r.taskMs), unlock = Summarize(a.unlockArrivalUs);
  double faster = unlock.median > 0 ? task.median * 1000.0 / unlock.median : 0;
  std::printf("%-26s %3s %9.1f %9s %8s %7.0fx %9.1f %9s %8s  >= 100x  %-7s start -> switch, against %s's unlock -> switch\n",
              "scheduled task instead", "ms", task.median, "", "", faster, task.p99, "", "",
              Verdict(faster >= 100, valid && r.taskFault.empty() && task.count > 0), a.label.c_str());

  if (!r.linuxReadable) std::printf("note: Z:\\proc is not readable here; the idle rows are INVALID\n");
  if (r.idleRequests) std::printf("note: %d requests reached the host while both were idle\n", r.idleRequests);
  for (const Side* side : {&a, &b})
    for (const auto& f : side->faults) std::printf("fault (%s): %s\n", side->label.c_str(), f.c_str());
  if (!r.taskFault.empty()) std::printf("fault (task): %s\n", r.taskFault.c_str());
  std::fflush(stdout);
  return valid;
}

}  // namespace bench
