// A storm of random traffic against the real plugin process: every message
// number to each of its windows with random values, records of random code,
// size and content from the host and from other windows, switch
// notifications with halves beyond 16 bits, odd text answers and option
// values. Afterwards the plugin must still run, not have grown, and behave
// exactly: one unlock, one switch request.
//
// The traffic can be cut into shards that run side by side, each against a
// plugin of its own: `--shard=K/N` (K from 1) sends the K-th of N equal parts
// of the sweep with its share of the protocol's traffic, and checks all the
// same. The N shards together send the whole storm; without the argument one
// run sends it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <thread>

#include "ModalLoopState.h"
#include "PluginHarness.h"
#include "StormExclusions.h"
#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"

using namespace harness;
using namespace zelmik;

namespace {

constexpr std::uint32_t kSeed = 20261218;
constexpr UINT WM_WTSSESSION_CHANGE_ = 0x2B1;
// The anonymous memory may grow by this much over the whole storm after its
// warm-up (the dialog's list, heaps settling), and a shard by the same amount
// per message. A leak of a few bytes per message would exceed it.
constexpr std::uint64_t kGrowthBound = 1024 * 1024;

// Which part of the storm this run sends: shard `index` (from 0) of `count`.
struct Shard {
  std::uint32_t index = 0;
  std::uint32_t count = 1;

  // The seed of one kind of random values in this shard: the shards send
  // values of their own, the first one those of the whole storm.
  std::uint32_t Seed(std::uint32_t base) const { return base + 1000003u * index; }
  // This shard's part of `size` shots: [begin, end).
  std::size_t Begin(std::size_t size) const { return size * index / count; }
  std::size_t End(std::size_t size) const { return size * (index + 1) / count; }
  std::string Name() const { return std::to_string(index + 1) + "/" + std::to_string(count); }
};

// "K/N", 1 <= K <= N (up to 1000 shards), or nothing.
std::optional<Shard> ParseShard(const std::string& text) {
  const char* p = text.c_str();
  const auto number = [&p]() -> std::optional<unsigned long> {
    if (*p < '0' || *p > '9') return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 10);
    p = end;
    return value;
  };
  const auto k = number();
  if (!k || *p++ != '/') return std::nullopt;
  const auto n = number();
  if (!n || *p != '\0' || *k < 1 || *n > 1000 || *k > *n) return std::nullopt;
  return Shard{static_cast<std::uint32_t>(*k - 1), static_cast<std::uint32_t>(*n)};
}

// --shard=K/N among the program's arguments, or the whole storm. Nothing
// when the argument is malformed.
std::optional<Shard> ShardFromArguments() {
  constexpr char kOption[] = "--shard=";
  for (std::size_t i = 1; !Argument(i).empty(); ++i)
    if (Argument(i).rfind(kOption, 0) == 0) return ParseShard(Argument(i).substr(sizeof kOption - 1));
  return Shard{};
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(10ms);  // only a guard against hangs
  return done();
}

// A window of the test that is not the host: records "from other windows".
class OtherWindow {
 public:
  OtherWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StormOtherWindow";
    RegisterClassA(&wc);
    hWnd_ = CreateWindowExA(0, wc.lpszClassName, "Storm: not the host", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                            nullptr);
  }
  ~OtherWindow() {
    if (hWnd_) DestroyWindow(hWnd_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  HWND Handle() const { return hWnd_; }

 private:
  HWND hWnd_ = nullptr;
};

// Random values, fixed by the seed.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : rng_(seed) {}
  std::uint32_t Any() { return rng_(); }
  std::uint32_t Below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_); }
  template <class T, std::size_t N>
  T Pick(const T (&values)[N]) {
    return values[Below(N)];
  }
  // Mostly small values, where the meaning changes; sometimes anything.
  std::uint32_t Value() {
    static const std::uint32_t edges[] = {0,      1,      2,       3,          7,          8,          0x7FFF,
                                          0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF8000};
    return Below(3) == 0 ? Pick(edges) : Any();
  }
  std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng_());
    return bytes;
  }
  std::mt19937& Engine() { return rng_; }

 private:
  std::mt19937 rng_;
};

struct Target {
  HWND hWnd;
  const char* name;
};

class Storm {
 public:
  Storm(PluginHost& host, StartedPlugin& plugin, HWND other, const Shard& shard)
      : host_(host), plugin_(plugin), other_(other), dice_(shard.Seed(kSeed)), sweepDice_(shard.Seed(kSeed + 2)) {}

  // One random message of the sweep: `message` to `target` with random values.
  void Plain(const Target& target, UINT message) { Deliver(target, message, sweepDice_.Value(), sweepDice_.Value()); }

  // One of the protocol's own kinds of traffic, with hostile values.
  void Special() {
    const HWND connector = plugin_.connector;
    switch (dice_.Below(20)) {
      case 0:
      case 1:
      case 2: {  // a record of random code, size and content from the host
        const ULONG_PTR code = dice_.Below(2) ? CD_OPTIONVALUE : dice_.Value();
        const std::size_t size = dice_.Below(2) ? dice_.Below(16) : dice_.Below(4097);
        Record(connector, host_.Window(), code, dice_.Bytes(size));
        break;
      }
      case 3: {  // a valid option record, but not from the host
        const HWND from[] = {other_, plugin_.form, plugin_.app, reinterpret_cast<HWND>(std::uintptr_t(dice_.Any())),
                             nullptr};
        Record(connector, dice_.Pick(from), CD_OPTIONVALUE,
               wire::IntegerOptionValueRecord(1, static_cast<std::int32_t>(dice_.Value())));
        break;
      }
      case 4:
      case 5: {  // option values beyond 16 bits, and other options
        static const std::int32_t values[] = {70000, -70000, INT_MAX, INT_MIN, 32768, -32769, 65535, 65539, 0, -1};
        const std::int32_t id = dice_.Below(2) ? 1 : static_cast<std::int32_t>(dice_.Value());
        Record(connector, host_.Window(), CD_OPTIONVALUE, wire::IntegerOptionValueRecord(id, dice_.Pick(values)));
        break;
      }
      case 6: {  // string values, among them the record without its last byte
        auto record = wire::StringOptionValueRecord(1, "");
        if (dice_.Below(2)) record.pop_back();
        else
          record = wire::StringOptionValueRecord(static_cast<std::int32_t>(dice_.Value()),
                                                 std::string(dice_.Below(300), 'x'));
        Record(connector, host_.Window(), CD_OPTIONVALUE, record);
        break;
      }
      case 7: {  // records to the form and the application window
        const Target targets[] = {{plugin_.form, "form"}, {plugin_.app, "app"}};
        const Target t = dice_.Pick(targets);
        Record(t.hWnd, host_.Window(), dice_.Value(), dice_.Bytes(dice_.Below(64)));
        break;
      }
      case 8:
      case 9:
      case 10: {  // switch notifications, halves beyond 32767 half of the time
        static const UINT switches[] = {NTF_SWITCHING, NTF_SWITCHED, NTF_SWITCHREQUEST};
        Deliver({connector, "connector"}, dice_.Pick(switches), dice_.Value(), dice_.Value());
        break;
      }
      case 11: {  // the other notifications with whole values
        static const UINT others[] = {NTF_HOTKEY, NTF_MENUCOMMAND, NTF_DESKTOPCOUNTCHANGED, NTF_POWEREVENT, 1907, 1901,
                                      1913};
        Deliver({connector, "connector"}, dice_.Pick(others), dice_.Value(), dice_.Value());
        break;
      }
      case 12:
      case 13: {  // session events, the unlock among them
        static const std::uint32_t events[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0xFFFFFFFF};
        Deliver({plugin_.form, "form"}, WM_WTSSESSION_CHANGE_, dice_.Pick(events), dice_.Value());
        break;
      }
      case 14:  // the user closes the dialog: it only hides
        Deliver({plugin_.form, "form"}, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case 15:  // the dialog, whose text answers come back with odd counts
        if (dice_.Below(4) == 0) Deliver({connector, "connector"}, NTF_CONFIGURE, dice_.Value(), dice_.Value());
        break;
      case 16:
        if (dice_.Below(8) == 0) Deliver({connector, "connector"}, NTF_LOAD, dice_.Value(), dice_.Value());
        break;
      default: {  // more of the plain sweep, at the connector, where the host talks
        const UINT message = 1024 + dice_.Below(2048);
        if (!storm::IsExcluded(message)) Deliver({connector, "connector"}, message, dice_.Value(), dice_.Value());
        break;
      }
    }
  }

  std::size_t Sent() const { return sent_; }
  // The last messages sent, newest last, for a failure message.
  std::string Recent() const {
    std::string text;
    for (std::size_t i = 0; i < kRecent; ++i) {
      const auto& line = recent_[(sent_ + i) % kRecent];
      if (!line.empty()) text += "\n  " + line;
    }
    return text;
  }
  std::size_t TimedOut() const { return timedOut_; }
  const std::string& FirstTimeout() const { return firstTimeout_; }
  // The longest wait for an answer, and what it answered: shown, not judged.
  std::string Slowest() const { return std::to_string(slowest_.time.count()) + " ms, for " + slowest_.what; }

 private:
  struct LongestWait {
    std::chrono::milliseconds time{0};
    std::string what;
  };
  // Keeps the longest of the waits it measures.
  class Stopwatch {
   public:
    Stopwatch(LongestWait& slowest, const std::string& what) : slowest_(slowest), what_(what) {}
    ~Stopwatch() {
      const auto time = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              start_);
      if (time > slowest_.time) slowest_ = {time, what_};
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

   private:
    LongestWait& slowest_;
    const std::string& what_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  };

  void Note(std::string line) { recent_[sent_++ % kRecent] = std::move(line); }

  void Deliver(const Target& target, UINT message, WPARAM wParam, LPARAM lParam) {
    Note(std::string(target.name) + " message 0x" + Hex(message) + " wParam 0x" + Hex(wParam) + " lParam 0x" +
         Hex(static_cast<std::uint32_t>(lParam)));
    SetLastError(0);
    const Stopwatch watch(slowest_, recent_[(sent_ - 1) % kRecent]);
    if (Send(target.hWnd, message, wParam, lParam, kHungAfter)) return;
    if (GetLastError() != ERROR_TIMEOUT) return;  // refused by the system, not hung
    if (timedOut_++ == 0)
      firstTimeout_ = std::string(target.name) + " message " + std::to_string(message) + " wParam " +
                      std::to_string(wParam) + " lParam " + std::to_string(lParam);
  }

  void Record(HWND target, HWND sender, ULONG_PTR code, const std::vector<std::uint8_t>& payload) {
    Note("record code " + std::to_string(code) + " of " + std::to_string(payload.size()) + " bytes from 0x" +
         Hex(reinterpret_cast<std::uintptr_t>(sender)) + " to 0x" + Hex(reinterpret_cast<std::uintptr_t>(target)));
    SetLastError(0);
    const Stopwatch watch(slowest_, recent_[(sent_ - 1) % kRecent]);
    if (SendRecord(target, sender, code, payload, kHungAfter)) return;
    if (GetLastError() == ERROR_TIMEOUT && timedOut_++ == 0) firstTimeout_ = "record " + std::to_string(code);
  }

  static std::string Hex(std::uintptr_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
  }

  static constexpr std::size_t kRecent = 32;
  std::string recent_[kRecent];
  PluginHost& host_;
  StartedPlugin& plugin_;
  HWND other_;
  Dice dice_;       // the specials
  Dice sweepDice_;  // the values of the sweep
  std::size_t sent_ = 0;
  std::size_t timedOut_ = 0;
  std::string firstTimeout_;
  LongestWait slowest_;
};

std::vector<Request> LastRequests(PluginHost& host, std::size_t n) {
  auto all = host.Requests();
  if (all.size() > n) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(n));
  return all;
}

// Text answers and desktop counts as a careless or hostile host gives them.
PluginHost::Hook OddAnswers(const Shard& shard) {
  auto dice = std::make_shared<Dice>(shard.Seed(kSeed + 1));
  return [dice](const Request& r) -> std::optional<LRESULT> {
    if (!r.IsRecord() && r.message == MSG_GETDESKTOPCOUNT) {
      static const LRESULT counts[] = {0, 1, 4, 9, -1, -32768, 40000, INT_MAX};
      return dice->Pick(counts);
    }
    if (r.IsRecord() && (r.code == CD_GETDESKTOPNAME || r.code == CD_GETLANGUAGEFILE)) {
      std::string text(dice->Below(1100), 'n');
      for (auto& c : text) c = static_cast<char>(1 + dice->Below(255));
      const LRESULT written = testing_support::FakeHost::WriteReply("Resumora", text.substr(0, 1023));
      static const LRESULT counts[] = {0, -1, -5, 1, 2, 1024, 1025, 4096, INT_MAX, INT_MIN};
      return dice->Below(3) == 0 ? written : dice->Pick(counts);
    }
    return std::nullopt;
  };
}

// The shards together send every shot of the sweep once: no gap, no overlap.
TEST(StormShards, TogetherCoverTheSweepOnce) {
  for (const std::uint32_t count : {1u, 2u, 3u, 4u, 7u, 1000u})
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{196311}}) {
      std::size_t covered = 0;
      for (std::uint32_t index = 0; index < count; ++index) {
        const Shard shard{index, count};
        EXPECT_EQ(shard.Begin(size), covered) << "shard " << shard.Name() << " of a sweep of " << size;
        EXPECT_LE(shard.Begin(size), shard.End(size)) << "shard " << shard.Name() << " of a sweep of " << size;
        covered = shard.End(size);
      }
      EXPECT_EQ(covered, size) << count << " shards of a sweep of " << size;
    }
}

TEST(StormShards, ArgumentIsKOfN) {
  const struct {
    const char* text;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> shard;  // index from 0, count
  } cases[] = {
      {"1/4", std::pair{0u, 4u}}, {"4/4", std::pair{3u, 4u}},
      {"1/1", std::pair{0u, 1u}}, {"12/1000", std::pair{11u, 1000u}},
      {"0/4", std::nullopt},      {"5/4", std::nullopt},
      {"1/0", std::nullopt},      {"1/1001", std::nullopt},
      {"/4", std::nullopt},       {"1/", std::nullopt},
      {"1/4x", std::nullopt},     {"a/4", std::nullopt},
      {"-1/4", std::nullopt},     {"1/+4", std::nullopt},
      {"14", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto shard = ParseShard(c.text);
    ASSERT_EQ(shard.has_value(), c.shard.has_value()) << "\"" << c.text << "\"";
    if (shard) {
      EXPECT_EQ(shard->index, c.shard->first) << c.text;
      EXPECT_EQ(shard->count, c.shard->second) << c.text;
    }
  }
}

TEST(Storm, PluginSurvivesRandomTrafficAndStillSwitchesOnce) {
  const std::optional<Shard> shard = ShardFromArguments();
  ASSERT_TRUE(shard) << "--shard takes K/N, 1 <= K <= N";
  std::printf("storm: shard %s\n", shard->Name().c_str());
  PluginHost host;
  OtherWindow other;
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << "the plugin did not connect:" << Describe(host.Requests());
  ASSERT_TRUE(plugin.form && plugin.app) << "the plugin's form or application window is missing";
  ASSERT_TRUE(Send(plugin.connector, NTF_LOAD, 0, 0));
  ASSERT_TRUE(host.WaitFor(IsMessage(MSG_SETSWITCHINGEXCEPTION))) << Describe(host.Requests());

  const int linuxPid = LinuxPidOfPlugin();
  ASSERT_GT(linuxPid, 0) << "the plugin's Linux process was not found";
  host.SetHook(OddAnswers(*shard));
  Storm storm(host, plugin, other.Handle(), *shard);

  // Every message number to every window, in a random order, with the
  // protocol's own traffic mixed in: one special after every fourth. The
  // order is the same in every shard, which sends its own part of it.
  struct Shot {
    std::uint16_t target;
    std::uint16_t message;
  };
  std::vector<Shot> sweep;
  for (std::uint32_t m = 0; m <= 0xFFFF; ++m)
    if (!storm::IsExcluded(m))
      for (std::uint16_t t = 0; t < 3; ++t) sweep.push_back({t, static_cast<std::uint16_t>(m)});
  std::shuffle(sweep.begin(), sweep.end(), Dice(kSeed).Engine());
  const Target targets[] = {{plugin.connector, "connector"}, {plugin.form, "form"}, {plugin.app, "app"}};

  // The memory is measured from the same point of a plugin's life in every
  // shard: after as many messages as the whole storm's warm-up (a tenth of
  // the sweep), or half of a shard too small for that.
  const std::size_t begin = shard->Begin(sweep.size()), end = shard->End(sweep.size());
  const std::size_t warmUp = begin + std::min(sweep.size() / 10, (end - begin) / 2);
  const auto growthBound = static_cast<std::size_t>(kGrowthBound * (end - warmUp) / (sweep.size() - sweep.size() / 10));
  std::size_t baseline = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (i == warmUp) baseline = AnonymousBytes(linuxPid);
    storm.Plain(targets[sweep[i].target], sweep[i].message);
    if (i % 4 == 3) storm.Special();
    ASSERT_EQ(storm.TimedOut(), 0u) << "the plugin stopped answering at " << storm.FirstTimeout() << storm.Recent();
    ASSERT_TRUE(plugin.process.Running())
        << "the plugin ended (exit code " << plugin.process.ExitCode() << ") after " << storm.Sent()
        << " messages, the last:" << storm.Recent() << "\nits last requests:" << Describe(LastRequests(host, 6))
        << "\nwindows alive: " << IsWindow(plugin.form) << IsWindow(plugin.app) << IsWindow(plugin.connector)
        << ", wait " << WaitForSingleObject(plugin.process.Handle(), 0) << ", pid "
        << GetProcessId(plugin.process.Handle()) << "/" << plugin.process.Id();
  }
  std::printf("storm: %zu messages sent; the slowest answer took %s\n", storm.Sent(), storm.Slowest().c_str());

  ASSERT_TRUE(plugin.process.Running()) << "the plugin ended during the storm";
  for (const auto& t : targets) EXPECT_TRUE(IsWindow(t.hWnd)) << "the " << t.name << " window is gone";
  const std::size_t after = AnonymousBytes(linuxPid);
  std::printf("storm: anonymous resident bytes %zu after warm-up, %zu after the storm (%zu allowed)\n", baseline, after,
              baseline + growthBound);
  EXPECT_GT(baseline, 0u) << "the plugin's memory could not be read";
  EXPECT_LT(after, baseline + growthBound) << "the plugin grew during the storm";

  // Back to an honest host: a new Load registers everything again and the
  // stored desktop 3 comes back; a record from another window changes nothing.
  host.SetHook(nullptr);
  host.SetDesktopCount(4);
  host.ClearRequests();
  ASSERT_TRUE(Send(plugin.connector, NTF_LOAD, 0, 0));
  const auto load = host.Requests();
  ASSERT_GE(load.size(), 3u) << Describe(load);
  EXPECT_TRUE(IsRecord(CD_REGISTEROPTION)(load[0])) << Describe(load);
  EXPECT_TRUE(IsMessage(MSG_LOADSETTINGS)(load[1])) << Describe(load);
  EXPECT_EQ(CountOf(load, IsMessage(MSG_SETSWITCHINGEXCEPTION)), 1u) << Describe(load);
  SendRecord(plugin.connector, other.Handle(), CD_OPTIONVALUE, wire::IntegerOptionValueRecord(1, 7));

  // And it still switches once and leaves cleanly when told, also with the
  // dialog's system menu open: the unlock and the Shutdown are then handled
  // inside the menu's loop, which must not keep the process after the form.
  ASSERT_TRUE(Send(plugin.connector, NTF_CONFIGURE, 0, 0));
  PostMessageA(plugin.form, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  const DWORD pluginThread = GetWindowThreadProcessId(plugin.form, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return testing_support::InModalLoop(pluginThread); })) << "the system menu did not open";
  ExpectUnlockSwitchesAndShutdownEnds(host, plugin, 3);
}

}  // namespace
