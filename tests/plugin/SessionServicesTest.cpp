// At logon the plugin can start before Windows' session services: the
// registration then fails with RPC_S_INVALID_BINDING, and the plugin
// registers once the services set their ready event, which it looks for
// again on a timer until they have made it.
#include "PluginFixture.h"

#include <wtsapi32.h>

#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

// Drives the plugin through a registration that fails at load, then plays the part of Windows: it
// sets the ready event or posts timer ticks, runs the loop, and counts registrations, loop watches
// and attempts to open the event. The staged errors and failing opens must be in place before the
// load, because the load makes the first registration.
constexpr char kReadyEvent[] = "Global\\TermSrvReadyEvent";

// The session services' ready event, not set yet, for the test's duration.
zelmik::UniqueHandle MakeReadyEvent() {
  zelmik::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, kReadyEvent));
  // If the name already exists, CreateEventA opens that event and ignores the initial state asked
  // for. One already set would look like services that are ready, so it is reset.
  if (event) ResetEvent(event.Get());
  return event;
}

TEST_F(PluginTest, RegistersForSessionNotificationsOnceTheSessionServicesAreReady) {
  zelmik::UniqueHandle ready = MakeReadyEvent();
  ASSERT_TRUE(ready);
  sessions_.stagedErrors = {RPC_S_INVALID_BINDING};
  StartAndLoad();
  ASSERT_EQ(sessions_.RegisterCount(), 1u);
  // Counted while the plugin waits, so the watch on the ready event is included; once the event
  // has fired, the count must be one lower.
  const std::size_t watching = loop_.WatchCount();

  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 1u) << "registered before the services were ready";

  SetEvent(ready.Get());
  ASSERT_TRUE(RunLoopUntil([&] { return sessions_.RegisterCount() == 2; }));
  EXPECT_EQ(sessions_.calls.back().hWnd, FormWindow());
  EXPECT_EQ(sessions_.calls.back().flags, static_cast<DWORD>(NOTIFY_FOR_THIS_SESSION));
  EXPECT_EQ(loop_.WatchCount(), watching - 1);
  // The event is manual-reset and stays set, so a watch left in the loop would fire again here and
  // show as a third registration.
  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 2u) << "a set event must not register again";
}

TEST_F(PluginTest, OtherRegistrationFailuresAreOnlyIgnored) {
  zelmik::UniqueHandle ready = MakeReadyEvent();
  sessions_.stagedErrors = {ERROR_ACCESS_DENIED};
  Start();
  // Counted before the load, so that a wait begun for this error would show as one watch more.
  const std::size_t watching = loop_.WatchCount();
  Notify(zelmik::NTF_LOAD);
  EXPECT_EQ(loop_.WatchCount(), watching);
  SetEvent(ready.Get());
  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 1u);
}

// The timer's tick as Windows delivers it: posted, with no timer procedure.
void Tick(HWND form) { PostMessageA(form, WM_TIMER, resumora::kSessionServicesTimerId, 0); }

TEST_F(PluginTest, AReadyEventNotMadeYetIsLookedForAgainOnATimerUntilItIs) {
  zelmik::UniqueHandle ready = MakeReadyEvent();
  ASSERT_TRUE(ready);
  SetEvent(ready.Get());
  sessions_.stagedErrors = {RPC_S_INVALID_BINDING};
  // The look at load and those of the first two ticks fail; the third tick makes the fourth look,
  // which succeeds. The event is set already, so registration can follow without another signal.
  sessions_.failingReadyEventOpens = 3;
  StartAndLoad();
  EXPECT_EQ(sessions_.readyEventOpens, 1u);
  for (unsigned tick = 1; tick <= 2; ++tick) {
    Tick(FormWindow());
    RunLoopIdle();
    EXPECT_EQ(sessions_.readyEventOpens, 1 + tick);
    EXPECT_EQ(sessions_.RegisterCount(), 1u) << "registered while the event could not be opened";
  }
  Tick(FormWindow());
  ASSERT_TRUE(RunLoopUntil([&] { return sessions_.RegisterCount() == 2; })) << "no registration once it opened";
  EXPECT_EQ(sessions_.readyEventOpens, 4u);
  EXPECT_EQ(sessions_.calls.back().hWnd, FormWindow());
  EXPECT_FALSE(KillTimer(FormWindow(), resumora::kSessionServicesTimerId)) << "the timer runs on";
  Tick(FormWindow());
  RunLoopIdle();
  EXPECT_EQ(sessions_.readyEventOpens, 4u) << "a tick of no running timer looked again";
  EXPECT_EQ(sessions_.RegisterCount(), 2u);
}

TEST_F(PluginTest, WithoutTheReadyEventThePluginLooksForABoundedTimeThenRunsOnUnregistered) {
  sessions_.stagedErrors = {RPC_S_INVALID_BINDING};
  sessions_.failingReadyEventOpens = 1000;
  StartAndLoad();
  // KillTimer succeeds only if the timer exists, so it serves as the probe. It also removes the
  // timer, and the ticks below are posted by hand.
  EXPECT_TRUE(KillTimer(FormWindow(), resumora::kSessionServicesTimerId)) << "no timer set to look again";
  // Three ticks more than the retries allowed, so that a look beyond the limit would show in the
  // count: one at load plus one for each retry.
  for (unsigned tick = 0; tick < resumora::kSessionServicesRetries + 3; ++tick) {
    Tick(FormWindow());
    RunLoopIdle();
  }
  EXPECT_EQ(sessions_.readyEventOpens, 1 + resumora::kSessionServicesRetries);
  EXPECT_FALSE(KillTimer(FormWindow(), resumora::kSessionServicesTimerId)) << "the timer runs on after the last look";
  EXPECT_TRUE(form_->IsLoaded());
  EXPECT_EQ(sessions_.RegisterCount(), 1u);
}

TEST_F(PluginTest, ASecondLoadOrAShutdownWhileWaitingDropsTheWait) {
  zelmik::UniqueHandle ready = MakeReadyEvent();
  sessions_.stagedErrors = {RPC_S_INVALID_BINDING, RPC_S_INVALID_BINDING};
  Start();
  const std::size_t watching = loop_.WatchCount();
  Notify(zelmik::NTF_LOAD);
  Notify(zelmik::NTF_LOAD);
  EXPECT_EQ(loop_.WatchCount(), watching + 1) << "one wait, not two";

  Notify(zelmik::NTF_SHUTDOWN);
  ASSERT_FALSE(form_->IsLoaded());
  // Shutdown takes away the watches counted before the load as well as the wait for the event.
  EXPECT_EQ(loop_.WatchCount(), 0u);
  SetEvent(ready.Get());
  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 2u);
}

}  // namespace
}  // namespace plugin_tests
