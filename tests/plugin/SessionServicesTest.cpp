// At logon the plugin can start before Windows' session services: the
// registration then fails with RPC_S_INVALID_BINDING, and the plugin
// registers once the services set their ready event.
#include "PluginFixture.h"

#include <wtsapi32.h>

#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

constexpr char kReadyEvent[] = "Global\\TermSrvReadyEvent";

// The session services' ready event, not set yet, for the test's duration.
zelmik::UniqueHandle MakeReadyEvent() {
  zelmik::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, kReadyEvent));
  if (event) ResetEvent(event.Get());
  return event;
}

TEST_F(PluginTest, RegistersForSessionNotificationsOnceTheSessionServicesAreReady) {
  zelmik::UniqueHandle ready = MakeReadyEvent();
  ASSERT_TRUE(ready);
  sessions_.stagedErrors = {RPC_S_INVALID_BINDING};
  StartAndLoad();
  ASSERT_EQ(sessions_.RegisterCount(), 1u);
  const std::size_t watching = loop_.WatchCount();

  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 1u) << "registered before the services were ready";

  SetEvent(ready.Get());
  ASSERT_TRUE(RunLoopUntil([&] { return sessions_.RegisterCount() == 2; }));
  EXPECT_EQ(sessions_.calls.back().hWnd, FormWindow());
  EXPECT_EQ(sessions_.calls.back().flags, static_cast<DWORD>(NOTIFY_FOR_THIS_SESSION));
  EXPECT_EQ(loop_.WatchCount(), watching - 1);
  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 2u) << "a set event must not register again";
}

TEST_F(PluginTest, OtherRegistrationFailuresAreOnlyIgnored) {
  zelmik::UniqueHandle ready = MakeReadyEvent();
  sessions_.stagedErrors = {ERROR_ACCESS_DENIED};
  Start();
  const std::size_t watching = loop_.WatchCount();
  Notify(zelmik::NTF_LOAD);
  EXPECT_EQ(loop_.WatchCount(), watching);
  SetEvent(ready.Get());
  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 1u);
}

TEST_F(PluginTest, WithoutTheReadyEventThePluginRunsOnUnregistered) {
  // No ready event exists in this test.
  sessions_.stagedErrors = {RPC_S_INVALID_BINDING};
  Start();
  const std::size_t watching = loop_.WatchCount();
  Notify(zelmik::NTF_LOAD);
  EXPECT_EQ(loop_.WatchCount(), watching);
  EXPECT_TRUE(form_->IsLoaded());
  RunLoopIdle();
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
  EXPECT_EQ(loop_.WatchCount(), 0u);
  SetEvent(ready.Get());
  RunLoopIdle();
  EXPECT_EQ(sessions_.RegisterCount(), 2u);
}

}  // namespace
}  // namespace plugin_tests
