// The storm with a foreign program in it: while random traffic reaches the
// plugin's windows, another program (this test) keeps writing values of its
// choosing into their user data, as any program on the desktop can.
// Afterwards the plugin must still answer, show and hide its dialog, switch
// once on an unlock and shut down cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "PluginHarness.h"
#include "StormExclusions.h"
#include "zelmik/Protocol.h"

using namespace harness;
using namespace zelmik;

namespace {

constexpr std::uint32_t kForeignSeed = 20261219;
// The user data is written anew after this many messages.
constexpr std::size_t kMessagesPerOverwrite = 64;

struct Target {
  HWND hWnd;
  const char* name;
};

// A hang guard: Wine does not always honour a send's time limit once the
// receiver has faulted inside a message. A plugin that answers nothing for
// kHungAfter is ended with this exit code, so that the test fails at that
// message instead of at CTest's limit.
constexpr UINT kEndedByHangGuard = 98;

class HangGuard {
 public:
  explicit HangGuard(HANDLE process)
      : process_(process), thread_([this] {
          std::unique_lock lock(mutex_);
          while (!done_) {
            const std::size_t seen = progress_;
            if (wake_.wait_for(lock, kHungAfter, [&] { return done_ || progress_ != seen; })) continue;
            TerminateProcess(process_, kEndedByHangGuard);
            return;
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
  void Progress() {
    {
      std::lock_guard lock(mutex_);
      ++progress_;
    }
    wake_.notify_one();
  }

 private:
  HANDLE process_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t progress_ = 0;
  bool done_ = false;
  std::thread thread_;  // last: it uses the members above
};

TEST(ForeignStorm, UserDataOverwrittenThroughoutTheTrafficChangesNothing) {
  PluginHost host;
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << "the plugin did not connect:" << Describe(host.Requests());
  ASSERT_TRUE(plugin.form && plugin.app) << "the plugin's form or application window is missing";
  ASSERT_TRUE(Send(plugin.connector, NTF_LOAD, 0, 0));
  ASSERT_TRUE(host.WaitFor(IsMessage(MSG_SETSWITCHINGEXCEPTION))) << Describe(host.Requests());
  const Target targets[] = {{plugin.connector, "connector"}, {plugin.form, "form"}, {plugin.app, "app"}};

  std::mt19937 rng(kForeignSeed);
  const auto value = [&rng]() -> std::uint32_t {
    static const std::uint32_t edges[] = {0,       1,          8,          0x10,       0xFFFF,
                                          0x10000, 0x12345678, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    return rng() % 3 == 0 ? edges[rng() % std::size(edges)] : rng();
  };
  // What the foreign program writes: values of its own, or what it read from
  // another of the plugin's windows.
  const auto overwrite = [&] {
    const HWND windows[] = {plugin.connector, plugin.form, plugin.app};
    const auto written = OverwriteUserData(plugin.process.Id(), [&](HWND) -> LONG_PTR {
      if (rng() % 4 == 0) return GetWindowLongPtrA(windows[rng() % 3], GWLP_USERDATA);
      return static_cast<LONG_PTR>(value());
    });
    for (const Target& t : targets)
      if (std::find(written.begin(), written.end(), t.hWnd) == written.end()) return t.name;
    return static_cast<const char*>(nullptr);
  };

  // Every system message number to each window; of the rest, where the
  // window layer only passes messages on, one in four to one window.
  struct Shot {
    std::uint8_t target;
    UINT message;
  };
  std::vector<Shot> shots;
  for (UINT m = 0; m <= 0xFFFF; ++m) {
    if (storm::IsExcluded(m)) continue;
    if (m < WM_USER)
      for (std::uint8_t t = 0; t < 3; ++t) shots.push_back({t, m});
    else if (rng() % 4 == 0) shots.push_back({static_cast<std::uint8_t>(rng() % 3), m});
  }
  std::shuffle(shots.begin(), shots.end(), rng);

  {
    HangGuard guard(plugin.process.Handle());
    for (std::size_t i = 0; i < shots.size(); ++i) {
      guard.Progress();
      if (i % kMessagesPerOverwrite == 0) {
        const char* missed = overwrite();
        ASSERT_EQ(missed, nullptr) << "the user data of the " << missed << " window could not be written from outside";
      }
      const Target& t = targets[shots[i].target];
      const WPARAM wParam = value();
      const LPARAM lParam = static_cast<LPARAM>(value());
      SetLastError(0);
      const bool answered = Send(t.hWnd, shots[i].message, wParam, lParam, kHungAfter).has_value();
      ASSERT_TRUE(answered || GetLastError() != ERROR_TIMEOUT)
          << "the plugin stopped answering at " << t.name << " message " << shots[i].message << " after " << i
          << " messages";
      ASSERT_TRUE(plugin.process.Running())
          << (plugin.process.ExitCode() == kEndedByHangGuard ? "the plugin hung (ended by the test)"
                                                             : "the plugin ended")
          << " at " << t.name << " message " << shots[i].message << " after " << i << " messages";
    }
  }
  std::printf("foreign storm: %zu messages, user data written %zu times\n", shots.size(),
              (shots.size() + kMessagesPerOverwrite - 1) / kMessagesPerOverwrite);
  for (const Target& t : targets) EXPECT_TRUE(IsWindow(t.hWnd)) << "the " << t.name << " window is gone";
  ASSERT_EQ(overwrite(), nullptr);

  // The traffic may have changed the setting (a forged OK, an option record):
  // a new Load brings back the stored desktop 3.
  ASSERT_TRUE(Send(plugin.connector, NTF_LOAD, 0, 0));
  ASSERT_TRUE(Send(plugin.connector, NTF_CONFIGURE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(plugin.form)) << "Configure shows no dialog";
  Send(plugin.form, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(IsWindow(plugin.form)) << "closing the dialog by hand destroyed the form";
  EXPECT_FALSE(IsWindowVisible(plugin.form)) << "closing the dialog by hand does not hide it";

  ExpectUnlockSwitchesAndShutdownEnds(host, plugin, 3);
}

}  // namespace
