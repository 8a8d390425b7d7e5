#include "Measure.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Clock.h"
#include "zelmik/Protocol.h"

namespace bench {
namespace {

constexpr UINT kSessionChange = 0x2B1;
constexpr WPARAM kSessionUnlock = 8;
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kExitTimeoutMs = 10000;
constexpr DWORD kSendTimeoutMs = 10000;
constexpr DWORD kSettleMs = 20;
// The task is not registered: it borrows this number for its request.
constexpr std::int32_t kTaskPluginNumber = 9;

// Sends `message` to the side's plugin; an answer that does not come in time
// is the side's fault.
bool Notified(BenchHost& host, Side& side, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  if (host.Notify(*side.record, message, wParam, lParam)) return true;
  Fault(side, zelmik::MessageLabel(message) + " not answered");
  return false;
}

// Each timing goes into `keep`, when given; warm-up messages keep none.
void MeasureUnlock(Side& side, MessageTimes* keep) {
  PluginRecord& r = *side.record;
  int before = r.switches;
  std::int64_t sentAt = Now();
  DWORD_PTR answer = 0;
  BOOL answered = SendMessageTimeoutA(side.form, kSessionChange, kSessionUnlock, 0, SMTO_NORMAL, kSendTimeoutMs,
                                      &answer);
  std::int64_t returnedAt = Now();
  if (!answered || r.switches != before + 1) {
    Fault(side, "an unlock did not bring exactly one MSG_SWITCHDESKTOP");
    return;
  }
  ++side.messagesAnswered;
  if (r.switchWParam != static_cast<WPARAM>(side.id) << 16 || r.switchLParam != kUnlockDesktop)
    Fault(side, "MSG_SWITCHDESKTOP with wrong values");
  if (answer != 0) Fault(side, "WM_WTSSESSION_CHANGE not answered 0");
  if (!keep) return;
  keep->unlockArrivalUs.push_back(TicksToMicroseconds(r.switchAt - sentAt));
  keep->unlockRoundTripUs.push_back(TicksToMicroseconds(returnedAt - sentAt));
}

void MeasureNotification(BenchHost& host, Side& side, MessageTimes* keep) {
  // NTF_SWITCHED from desktop 2 to 3, flags 0, trigger 1: halves that fit.
  WPARAM wParam = 1u << 16;
  LPARAM lParam = 2 | (3 << 16);
  std::int64_t sentAt = Now();
  bool answered = Notified(host, side, zelmik::NTF_SWITCHED, wParam, lParam);
  std::int64_t returnedAt = Now();
  if (!answered) return;
  ++side.messagesAnswered;
  if (keep) keep->notifyUs.push_back(TicksToMicroseconds(returnedAt - sentAt));
}

// `block` unlocks to each side in `order`, then `block` notifications to
// each; the timings go to each side's member `keep`, or nowhere.
void MessageBlock(BenchHost& host, const std::vector<Side*>& order, int block, MessageTimes Side::*keep) {
  for (Side* side : order)
    for (int i = 0; i < block; ++i) MeasureUnlock(*side, keep ? &(side->*keep) : nullptr);
  for (Side* side : order)
    for (int i = 0; i < block; ++i) MeasureNotification(host, *side, keep ? &(side->*keep) : nullptr);
}

}  // namespace

std::string NextMarker() {
  static int counter = 0;
  return "zelmik-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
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
  if (!Notified(host, side, zelmik::NTF_LOAD)) return false;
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

double Shutdown(BenchHost& host, Side& side) {
  if (!side.record || !side.process.Running()) return -1;
  HANDLE process = side.process.Handle();
  double ms = -1;
  std::int64_t sentAt = Now();
  if (Notified(host, side, zelmik::NTF_SHUTDOWN) && side.record->disconnected) {
    // The host must have its answer before the plugin leaves.
    Fault(side, "MSG_DISCONNECT came before the answer to NTF_SHUTDOWN");
  }
  if (PumpUntil([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, kExitTimeoutMs, process))
    ms = TicksToMicroseconds(Now() - sentAt) / 1000.0;
  else Fault(side, "did not exit after NTF_SHUTDOWN");
  if (!side.record->disconnected) {
    Fault(side, "exited without MSG_DISCONNECT");
    ms = -1;
  }
  side.process.Close();
  return ms;
}

bool OpenAndCloseDialog(BenchHost& host, Side& side) {
  HWND form = side.form;
  if (!form) {
    Fault(side, "no form to configure");
    return false;
  }
  if (!Notified(host, side, zelmik::NTF_CONFIGURE)) return false;
  if (!PumpUntil([form] { return IsWindowVisible(form) != FALSE; }, kSendTimeoutMs, side.process.Handle())) {
    Fault(side, "NTF_CONFIGURE did not show the form");
    return false;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(form, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, kSendTimeoutMs, &ignored);
  if (!PumpUntil([form] { return !IsWindowVisible(form); }, kSendTimeoutMs, side.process.Handle()) || !IsWindow(form)) {
    Fault(side, "SC_CLOSE did not hide the form");
    return false;
  }
  return true;
}

namespace {

// The sides in the order of round `k`: turned by one each round, so that
// each takes every place equally often.
std::vector<Side*> Turned(const std::vector<Side*>& sides, int k) {
  std::vector<Side*> order(sides);
  if (!order.empty()) std::rotate(order.begin(), order.begin() + k % static_cast<int>(order.size()), order.end());
  return order;
}

bool AllValid(const std::vector<Side*>& sides) {
  return std::all_of(sides.begin(), sides.end(), [](const Side* s) { return s->faults.empty(); });
}

// The sides in a shuffled order, the same in every run: a start pays for
// what the one before it left to clean up, and a fixed order would put that
// on some sides more than on others.
std::vector<Side*> Shuffled(const std::vector<Side*>& sides, std::uint32_t& seed) {
  std::vector<Side*> order(sides);
  for (std::size_t i = order.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[(seed >> 8) % i]);
  }
  return order;
}

}  // namespace

void MeasureStartups(BenchHost& host, const std::vector<Side*>& sides, int rounds) {
  std::uint32_t seed = 12345;
  // A program that fails once fails every time: stop rather than wait out
  // every time limit.
  for (int i = 0; i < rounds && AllValid(sides); ++i) {
    for (Side* side : Shuffled(sides, seed)) {
      // The wineserver and the kernel finish with the last process first.
      PumpFor(kSettleMs);
      double ms = Launch(host, *side, NextMarker());
      bool loaded = ms >= 0 && Load(host, *side);
      if (loaded) side->startupMs.push_back(ms);
      double down = Shutdown(host, *side);
      if (loaded && down >= 0) side->shutdownMs.push_back(down);
    }
  }
}

void MeasureMessages(BenchHost& host, const std::vector<Side*>& sides, int iterations, int block) {
  int blocks = (iterations + block - 1) / block;
  constexpr int kWarmUpBlocks = 2;
  for (int k = 0; k < blocks + kWarmUpBlocks && AllValid(sides); ++k)
    MessageBlock(host, Turned(sides, k), block, k >= kWarmUpBlocks ? &Side::warm : nullptr);
}

void MeasureColdMessages(BenchHost& host, const std::vector<Side*>& sides, int starts, int messages, int block) {
  std::uint32_t seed = 54321;
  int blocks = (messages + block - 1) / block;
  for (int s = 0; s < starts && AllValid(sides); ++s) {
    bool up = true;
    for (Side* side : Shuffled(sides, seed)) {
      PumpFor(kSettleMs);
      up = Launch(host, *side, NextMarker()) >= 0 && Load(host, *side) && up;
    }
    // Where this start's timings begin in each side's series.
    std::vector<std::array<std::size_t, 3>> begin;
    for (Side* side : sides) {
      auto series = side->cold.Series();
      begin.push_back({series[0]->size(), series[1]->size(), series[2]->size()});
    }
    // No warm-up: the first message after the start is the point.
    for (int k = 0; k < blocks && up && AllValid(sides); ++k)
      MessageBlock(host, Turned(sides, s + k), block, &Side::cold);
    for (std::size_t i = 0; i < sides.size(); ++i) {
      Side& side = *sides[i];
      auto cold = side.cold.Series(), first = side.first.Series();
      for (std::size_t j = 0; j < cold.size(); ++j)
        if (cold[j]->size() > begin[i][j]) first[j]->push_back((*cold[j])[begin[i][j]]);
      Shutdown(host, side);
    }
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

void FindLinuxPid(Side& side, const std::string& marker) {
  auto pids = linuxproc::PidsWithMarker(marker);
  if (pids.size() == 1) side.linuxPid = pids[0];
  else Fault(side, "found " + std::to_string(pids.size()) + " Linux processes for it, not one");
}

}  // namespace bench
