/*
 * Turns the collected measurements into fixed-width tables on stdout. PrintReport sets one program
 * against the baseline, PrintComparison against another program, and both take the noise floor
 * from the twin's ratio to the baseline. Timing series are summarized and judged in TimingRow,
 * while counts such as idle ticks, memory and size arrive at CountRow with their verdict already
 * decided. Any fault on a side taking part makes the judged timing rows INVALID, and that
 * validity, not the PASS or MISS of the rows, is what both functions return.
 */
#include "Report.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "PeImage.h"
#include "Stats.h"

namespace bench {
namespace {

// An invalid measurement hides its result: INVALID wins over both PASS and MISS.
const char* Verdict(bool pass, bool valid = true) { return !valid ? "INVALID" : pass ? "PASS" : "MISS"; }

// A denominator that is not positive gives 0, which keeps infinities and NaN out of the table.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// What a row's ratio is judged against: a ratio at most `target` (0: the row
// is reported, not judged), or, with `beyondNoise`, at most `target` plus the
// noise floor's own distance from 1.00.
struct Target {
  double ratio = 0;
  bool beyondNoise = false;
};

// A timing row: medians of the program and of what it is compared with
// (`b`: the baseline, or another program), their ratio, the noise floor
// (the twin's ratio to the baseline), and the p99 ratio, which swings too
// much under load to carry a target.
void TimingRow(const char* what, const char* unit, const std::vector<double>& a, const std::vector<double>& b,
               const std::vector<double>& twin, const std::vector<double>& baseline, Target target, bool valid) {
  Summary sa = Summarize(a), sb = Summarize(b), st = Summarize(twin), sbase = Summarize(baseline);
  double ratio = Ratio(sa.median, sb.median), noise = Ratio(st.median, sbase.median);
  // Both compared series need at least one sample, or the row is INVALID even when no side has a
  // fault.
  valid = valid && sa.count > 0 && sb.count > 0;
  // Noise widens the limit whichever way the twin strayed: with a target of 1.03, a twin at 0.98
  // or at 1.02 of the baseline allows a ratio of up to 1.05.
  double limit = target.ratio + (target.beyondNoise ? std::fabs(noise - 1.0) : 0.0);
  char judged[16];
  if (target.ratio <= 0) std::snprintf(judged, sizeof judged, "report");
  else if (target.beyondNoise) std::snprintf(judged, sizeof judged, "<=%.2f+n", target.ratio);
  else std::snprintf(judged, sizeof judged, "<= %.2fx", target.ratio);
  // Medians of 105 and 100 give 1.050x, a MISS against a plain 1.03 target. An unjudged row leaves
  // the verdict blank unless it is invalid.
  std::printf("%-31s %3s %9.1f %9.1f %+8.1f %7.3fx %7.3fx %7.3fx  %-8s %-7s n=%zu/%zu/%zu\n", what, unit, sa.median,
              sb.median, sa.median - sb.median, ratio, noise, Ratio(sa.p99, sb.p99), judged,
              target.ratio > 0 ? Verdict(ratio <= limit, valid) : (valid ? "" : "INVALID"), sa.count, sb.count,
              st.count);
}

void MessageRows(const char* when, const MessageTimes& a, const MessageTimes& b, const MessageTimes& twin,
                 const MessageTimes& baseline, Target target, bool valid) {
  // Pointers to members let one loop take the same series from all four sets, so a row cannot mix
  // different kinds of timing.
  const struct {
    const char* what;
    std::vector<double> MessageTimes::*series;
  } rows[] = {{"unlock -> switch arrives", &MessageTimes::unlockArrivalUs},
              {"unlock round trip", &MessageTimes::unlockRoundTripUs},
              {"notification round trip", &MessageTimes::notifyUs}};
  for (const auto& row : rows) {
    // If only one of the two is empty the row still prints, and TimingRow marks it INVALID.
    if ((a.*row.series).empty() && (b.*row.series).empty()) continue;  // that phase was not run
    std::string label = std::string(when) + row.what;
    TimingRow(label.c_str(), "us", a.*row.series, b.*row.series, twin.*row.series, baseline.*row.series, target, valid);
  }
}

// The columns' heads: the program, and what it is compared with.
void Header(const std::string& a, const std::string& against) {
  // These widths repeat those in TimingRow and CountRow and must change together with them; labels
  // are cut to nine characters to fit their columns.
  std::printf("%-31s %3s %9s %9s %8s %8s %8s %8s  %-8s %s\n", "measure", "", a.substr(0, 9).c_str(),
              against.substr(0, 9).c_str(), "diff", "ratio", "noise", "p99", "target", "verdict");
}

// Each program's own CPU time per message answered, in microseconds.
double CpuPerMessageUs(const Side& side) {
  // Nanoseconds to microseconds, then per message: 3,000,000 ns over 100 messages gives 30 us.
  // Without messages the result is 0 rather than a division by zero.
  return side.warmMessages > 0 ? static_cast<double>(side.warmCpuNs) / 1000.0 / side.warmMessages : 0;
}

// A row of two counts and their verdict; `noise` is what the twin shows.
void CountRow(const char* what, const char* unit, long long a, long long b, const std::string& noise,
              const char* target, bool pass, bool valid, const std::string& note = "") {
  std::printf("%-31s %3s %9lld %9lld %+8lld %8s %8s %8s  %-8s %-7s %s\n", what, unit, a, b, a - b, "", noise.c_str(),
              "", target, Verdict(pass, valid), note.c_str());
}

std::string Signed(long long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%+lld", v);
  return text;
}

}  // namespace

bool PrintReport(const Results& r) {
  const Side& a = r.a;
  const Side& b = r.b;
  const Side& t = r.twin;
  bool valid = a.faults.empty() && b.faults.empty() && t.faults.empty();
  Header(a.label, "baseline");
  // The baseline is passed twice, as the program compared with and as the base of the noise ratio.
  MessageRows("", a.warm, b.warm, t.warm, b.warm, {1.03}, valid);
  MessageRows("cold: ", a.cold, b.cold, t.cold, b.cold, {1.03}, valid);
  // An empty target has ratio 0, so these rows are reported without a verdict.
  MessageRows("first: ", a.first, b.first, t.first, b.first, {}, valid);
  if (a.warmCpuNs > 0 && b.warmCpuNs > 0) {
    double cpuA = CpuPerMessageUs(a), cpuB = CpuPerMessageUs(b), cpuT = CpuPerMessageUs(t);
    std::printf("%-31s %3s %9.1f %9.1f %+8.1f %7.3fx %7.3fx %8s  %-8s %-7s own process, all threads, warm\n",
                "CPU per message", "us", cpuA, cpuB, cpuA - cpuB, Ratio(cpuA, cpuB), Ratio(cpuT, cpuB), "", "report",
                valid ? "" : "INVALID");
  }
  TimingRow("start-up to registered", "ms", a.startupMs, b.startupMs, t.startupMs, b.startupMs, {1.10}, valid);
  TimingRow("shutdown until exited", "ms", a.shutdownMs, b.shutdownMs, t.shutdownMs, b.shutdownMs, {1.25}, valid);

  // A request that reached the host during the idle span means that something was not idle, so
  // even one invalidates the idle and memory rows.
  bool idleValid = valid && r.idleA.Ok() && r.idleB.Ok() && r.idleRequests == 0;
  std::string idleUnit = std::to_string(r.idleSeconds) + "s";
  // Only the tested program's count decides the verdict; the baseline's and the twin's are printed
  // for comparison.
  CountRow("idle CPU ticks", idleUnit.c_str(), r.idleA.Ticks(), r.idleB.Ticks(), std::to_string(r.idleTwin.Ticks()),
           "== 0", r.idleA.Ticks() == 0, idleValid);
  CountRow("idle context switches", idleUnit.c_str(), r.idleA.Switches(), r.idleB.Switches(),
           std::to_string(r.idleTwin.Switches()), "== 0", r.idleA.Switches() == 0, idleValid,
           "Linux threads " + std::to_string(r.idleA.after.threads) + "/" + std::to_string(r.idleB.after.threads));
  auto kib = [](const linuxproc::Sample& s) { return static_cast<long long>(s.rssAnonKiB); };
  long long rssA = kib(r.idleA.after), rssB = kib(r.idleB.after);
  // The twin's memory minus the baseline's, left blank when the twin has no good samples.
  std::string rssNoise = r.idleTwin.Ok() ? Signed(kib(r.idleTwin.after) - rssB) : "";
  // The allowance is a difference, not a ratio: 2300 KiB against 2000 is +300 and passes, 2400 is
  // +400 and misses.
  CountRow("private memory (RssAnon)", "KiB", rssA, rssB, rssNoise, "<= +384", rssA - rssB <= 384, idleValid);
  // The columns compare with the baseline, but the note gives the growth over the program's own
  // idle sample.
  if (r.dialogOpened) {
    long long rssDialog = kib(r.afterDialog);
    CountRow("  after the dialog, once", "KiB", rssDialog, rssB, rssNoise, "report", true,
             idleValid && r.afterDialog.ok, Signed(rssDialog - rssA) + " KiB for opening and closing it");
  }

  long long sizeA = FileSize(a.exe), sizeB = FileSize(b.exe);
  std::string imports = ImportedDlls(a.exe);
  std::string lower = imports;
  // DLL names may be spelled in either case, so the search runs on a lowercase copy and the note
  // prints the original spelling.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool staticLink = sizeA > 0 && lower.find("libstdc++") == std::string::npos &&
                    lower.find("libgcc") == std::string::npos && lower.find("libwinpthread") == std::string::npos;
  // The limit is tested in bytes while the columns drop the remainder: 262145 bytes shows as 256
  // KiB and still misses. Size does not depend on protocol faults, so validity here only asks that
  // the tested file was found and is not empty.
  CountRow("executable size", "KiB", sizeA / 1024, sizeB / 1024, "", "<= 256", sizeA <= 256 * 1024 && staticLink,
           sizeA > 0, std::to_string(sizeA) + " bytes; imports " + imports);

  if (!r.taskMs.empty() || !r.taskFault.empty()) {
    Summary task = Summarize(r.taskMs), unlock = Summarize(a.warm.unlockArrivalUs);
    // The task is timed in ms and the unlock in us: 30 ms against 200 us gives 150x. Here a larger
    // factor is better, so the test is a minimum.
    double faster = unlock.median > 0 ? task.median * 1000.0 / unlock.median : 0;
    std::printf(
        "%-31s %3s %9.1f %9s %8s %7.0fx %8s %8s  >= 100x  %-7s start -> switch, against %s's unlock -> switch\n",
        "scheduled task instead", "ms", task.median, "", "", faster, "", "",
        Verdict(faster >= 100, valid && r.taskFault.empty() && task.count > 0), a.label.c_str());
  }

  if (!r.linuxReadable) std::printf("note: Z:\\proc is not readable here; the idle rows are INVALID\n");
  if (r.idleRequests) std::printf("note: %d requests reached the host while all were idle\n", r.idleRequests);
  for (const Side* side : {&a, &b, &t})
    for (const auto& f : side->faults) std::printf("fault (%s): %s\n", side->label.c_str(), f.c_str());
  // A task fault invalidates the task row alone and leaves the returned value as it is.
  if (!r.taskFault.empty()) std::printf("fault (task): %s\n", r.taskFault.c_str());
  std::fflush(stdout);
  return valid;
}

bool PrintComparison(const Side& a, const Side& reference, const Side& baseline, const Side& twin) {
  // Faults of the baseline or the twin count as well, because the noise floor that widens the
  // limits comes from those two.
  bool valid = a.faults.empty() && reference.faults.empty() && baseline.faults.empty() && twin.faults.empty();
  Header(a.label, reference.label);
  const Target beyondNoise{1.03, true};
  MessageRows("", a.warm, reference.warm, twin.warm, baseline.warm, beyondNoise, valid);
  MessageRows("cold: ", a.cold, reference.cold, twin.cold, baseline.cold, beyondNoise, valid);
  TimingRow("start-up to registered", "ms", a.startupMs, reference.startupMs, twin.startupMs, baseline.startupMs, {},
            valid);
  TimingRow("shutdown until exited", "ms", a.shutdownMs, reference.shutdownMs, twin.shutdownMs, baseline.shutdownMs, {},
            valid);
  for (const Side* side : {&a, &reference})
    for (const auto& f : side->faults) std::printf("fault (%s): %s\n", side->label.c_str(), f.c_str());
  std::fflush(stdout);
  return valid;
}

}  // namespace bench
