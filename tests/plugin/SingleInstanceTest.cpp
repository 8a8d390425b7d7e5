// The instance guard: one Resumora per session. A second copy is another
// process; here it is another thread (a mutex belongs to a thread), and the
// first copy is a thread that holds the guard and does as a case says while
// the second waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "DeniedMutex.h"
#include "SingleInstance.h"
#include "zelmik/Handles.h"

namespace plugin_tests {
namespace {

using resumora::InstanceGuard;
using zelmik::UniqueHandle;

// A first copy: takes the mutex on a thread of its own and holds it until
// told to release it, or to end without releasing it.
class FirstCopy {
 public:
  explicit FirstCopy(const std::string& name) {
    thread_ = std::thread([this, name] {
      UniqueHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
      took_ = mutex && WaitForSingleObject(mutex.Get(), 0) == WAIT_OBJECT_0;
      SetEvent(taken_.Get());
      WaitForSingleObject(told_.Get(), INFINITE);
      if (took_ && release_) ReleaseMutex(mutex.Get());
    });
    WaitForSingleObject(taken_.Get(), INFINITE);
  }
  ~FirstCopy() { Release(); }
  bool Took() const { return took_; }
  void Release() { Finish(true); }
  void EndWithoutReleasing() { Finish(false); }

 private:
  void Finish(bool release) {
    if (!thread_.joinable()) return;
    release_ = release;
    SetEvent(told_.Get());
    thread_.join();
  }
  UniqueHandle taken_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle told_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  bool took_ = false;
  bool release_ = true;
  std::thread thread_;
};

// What the first copy does once the second has started to wait.
enum class WhileWaiting { Nothing, Releases, EndsWithoutReleasing };

FirstCopy* first = nullptr;
WhileWaiting whileWaiting = WhileWaiting::Nothing;
DWORD waitedFor = 0;

DWORD WINAPI StagedWait(HANDLE handle, DWORD milliseconds) {
  waitedFor = milliseconds;
  if (first && whileWaiting == WhileWaiting::Releases) first->Release();
  if (first && whileWaiting == WhileWaiting::EndsWithoutReleasing) first->EndWithoutReleasing();
  return WaitForSingleObject(handle, milliseconds);
}

// Whether a second copy, on a thread of its own, takes the guard.
bool SecondCopyTakes(const std::string& name, DWORD waitMs) {
  bool taken = false;
  std::thread([&] { taken = static_cast<bool>(InstanceGuard::Acquire(name.c_str(), waitMs, {&StagedWait})); }).join();
  return taken;
}

TEST(InstanceGuard, ASecondCopyTakesItOnlyWhenTheFirstIsGone) {
  struct Case {
    const char* name;
    bool firstRuns;
    WhileWaiting whileWaiting;
    bool expected;
  };
  const Case cases[] = {
      {"no first copy", false, WhileWaiting::Nothing, true},
      {"the first stays", true, WhileWaiting::Nothing, false},
      {"the first releases it within the wait", true, WhileWaiting::Releases, true},
      {"the first ends without releasing it (abandoned)", true, WhileWaiting::EndsWithoutReleasing, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Local\\ResumoraTest.Guard." + std::to_string(++round);
    std::optional<FirstCopy> firstCopy;
    if (c.firstRuns) {
      firstCopy.emplace(name);
      ASSERT_TRUE(firstCopy->Took());
    }
    first = firstCopy ? &*firstCopy : nullptr;
    whileWaiting = c.whileWaiting;
    EXPECT_EQ(SecondCopyTakes(name, 50), c.expected);
    EXPECT_EQ(waitedFor, 50u) << "the wait is the caller's";
    first = nullptr;
  }
}

HANDLE aboutToWait = nullptr;
DWORD WINAPI SignalThenWait(HANDLE handle, DWORD milliseconds) {
  SetEvent(aboutToWait);
  return WaitForSingleObject(handle, milliseconds);
}

// The second copy holds a handle of its own while it waits: only a real
// release, not closing the first's handle, lets it in.
TEST(InstanceGuard, ReleasingLetsAWaitingCopyIn) {
  const std::string name = "Local\\ResumoraTest.Guard.Release";
  InstanceGuard guard = InstanceGuard::Acquire(name.c_str(), 0);
  ASSERT_TRUE(guard);
  UniqueHandle waiting(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  aboutToWait = waiting.Get();
  bool taken = false;
  std::thread second([&] { taken = static_cast<bool>(InstanceGuard::Acquire(name.c_str(), 5000, {&SignalThenWait})); });
  // A guard against a copy that gives up without waiting:
  const bool waited = WaitForSingleObject(waiting.Get(), 10000) == WAIT_OBJECT_0;
  guard.Release();
  second.join();
  EXPECT_TRUE(waited) << "the second copy did not wait";
  EXPECT_TRUE(taken);
}

// Lines written for a debugger, kept by a test.
std::string debugLines;
void WINAPI KeepLine(LPCSTR line) { debugLines += line; }

TEST(InstanceGuard, ANameHeldByWhatIsNoCopyToWaitForEndsWithItsOwnCodeAndCause) {
  const struct {
    const char* name;
    std::function<UniqueHandle(const char*)> squat;
    resumora::GuardState state;
    resumora::ExitCode code;
    const char* line;
  } cases[] = {
      // Held by this thread; the guard is taken on another.
      {"another copy holds it", [](const char* n) { return UniqueHandle(CreateMutexA(nullptr, TRUE, n)); },
       resumora::GuardState::AnotherCopyRuns, resumora::ExitCode::AnotherCopyRuns,
       "Resumora: another Resumora runs in this session"},
      {"an event has the name", [](const char* n) { return UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, n)); },
       resumora::GuardState::NameTaken, resumora::ExitCode::GuardNameTaken,
       "Resumora: the name Local\\Resumora.Instance is taken by something that is not Resumora"},
      {"a mapping has the name",
       [](const char* n) {
         return UniqueHandle(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, n));
       },
       resumora::GuardState::NameTaken, resumora::ExitCode::GuardNameTaken,
       "Resumora: the name Local\\Resumora.Instance is taken by something that is not Resumora"},
      {"a mutex whose security denies this user", &testing_support::MutexDeniedToAll,
       resumora::GuardState::AccessDenied, resumora::ExitCode::GuardNameTaken,
       "Resumora: the name Local\\Resumora.Instance is held by a Resumora running elevated or as another user"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Local\\ResumoraTest.Guard.Squatter." + std::to_string(++round);
    UniqueHandle squatter = c.squat(name.c_str());
    ASSERT_TRUE(squatter);
    std::optional<InstanceGuard> guard;
    std::thread([&] { guard.emplace(InstanceGuard::Acquire(name.c_str(), 0)); }).join();
    EXPECT_FALSE(*guard);
    EXPECT_EQ(guard->State(), c.state);
    debugLines.clear();
    EXPECT_EQ(resumora::EndForGuard(*guard, &KeepLine), c.code);
    EXPECT_EQ(debugLines.rfind(c.line, 0), 0u) << debugLines;
    EXPECT_EQ(debugLines.find('\n'), debugLines.size() - 1) << "one line";
  }
  InstanceGuard held = InstanceGuard::Acquire("Local\\ResumoraTest.Guard.Free", 0);
  ASSERT_TRUE(held);
  debugLines.clear();
  EXPECT_EQ(resumora::EndForGuard(held, &KeepLine), std::nullopt);
  EXPECT_EQ(debugLines, "");
}

TEST(InstanceGuard, ThePluginsGuardIsNamedApartFromItsReplyBlock) {
  // The reply block: a mapping named after the plugin, in the same namespace.
  UniqueHandle replyBlock(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, "Resumora"));
  ASSERT_TRUE(replyBlock);
  EXPECT_TRUE(InstanceGuard::Acquire(resumora::kInstanceGuardName, 0));
  EXPECT_EQ(resumora::kInstanceWaitMs, 5000u);
}

}  // namespace
}  // namespace plugin_tests
