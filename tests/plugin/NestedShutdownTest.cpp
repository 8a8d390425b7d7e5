// The host may end the plugin while one of the plugin's own requests waits
// for its answer: the shutdown then runs nested inside that request, and
// whatever the interrupted handler had still to do must not happen.
#include "PluginFixture.h"

#include <thread>

#include "BusyHost.h"
#include "zelmik/testing/SubclassTable.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace plugin_tests {
namespace {

using Names = std::vector<std::string>;

struct NestedCase {
  const char* name;
  std::function<bool(const testing_support::Request&)> interrupts;  // the request answered by a shutdown
  std::function<void(PluginTest&)> act;
  Names expected;  // requests from the act on
};

class NestedShutdownTest : public PluginTest {
 protected:
  // After the end of the session while the host was busy: the plugin's
  // handling returned before the host's thread was let go, and the plugin
  // has left.
  void ExpectLeftWithoutWaiting(bool hostStillBusy, bool guardFired) {
    EXPECT_TRUE(hostStillBusy) << "WM_ENDSESSION waited for the busy host";
    EXPECT_FALSE(guardFired);
    EXPECT_FALSE(form_->IsLoaded());
    EXPECT_EQ(form_->Connector().State(), zelmik::ConnectionState::Idle);
    EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  }
};

TEST_F(NestedShutdownTest, AShutdownInsideARequestStopsTheHandlerThatMadeIt) {
  const NestedCase cases[] = {
      {"during Load's RegisterIntegerOption",
       [](const testing_support::Request& r) { return IsRecord(r, zelmik::CD_REGISTEROPTION); },
       [](PluginTest& t) { t.Notify(zelmik::NTF_LOAD); },
       {"CD_REGISTEROPTION type=1 id=1 name=Desktop", "MSG_DISCONNECT"}},
      {"during Load's SetSwitchingException",
       [](const testing_support::Request& r) { return IsMessage(r, zelmik::MSG_SETSWITCHINGEXCEPTION); },
       [](PluginTest& t) { t.Notify(zelmik::NTF_LOAD); },
       {"CD_REGISTEROPTION type=1 id=1 name=Desktop", "MSG_LOADSETTINGS", "MSG_SETSWITCHINGEXCEPTION type=4",
        "MSG_DISCONNECT"}},
      {"during Configure's DesktopCount",
       [](const testing_support::Request& r) { return IsMessage(r, zelmik::MSG_GETDESKTOPCOUNT); },
       [](PluginTest& t) { t.Notify(zelmik::NTF_CONFIGURE); },
       {"MSG_GETDESKTOPCOUNT", "MSG_DISCONNECT"}},
      {"during the first desktop name",
       [](const testing_support::Request& r) {
         return IsRecord(r, zelmik::CD_GETDESKTOPNAME) && zelmik::wire::ReadInt32(r.payload.data()) == 1;
       },
       [](PluginTest& t) { t.Notify(zelmik::NTF_CONFIGURE); },
       {"MSG_GETDESKTOPCOUNT", "CD_GETDESKTOPNAME 1", "MSG_DISCONNECT"}},
      {"during OK's SaveSettings",
       [](const testing_support::Request& r) { return IsMessage(r, zelmik::MSG_SAVESETTINGS); },
       [](PluginTest& t) {
         t.Notify(zelmik::NTF_CONFIGURE);
         t.host().ClearRequests();
         SendMessageW(t.form_->cmdOK().Handle(), BM_CLICK, 0, 0);
       },
       {"CD_SETOPTION id=1 value=0", "MSG_SAVESETTINGS", "MSG_DISCONNECT"}},
      {"during the switch on unlock",
       [](const testing_support::Request& r) { return IsMessage(r, zelmik::MSG_SWITCHDESKTOP); },
       [](PluginTest& t) {
         t.form_->IntegerOptionValue(1, 2);
         SendMessageA(t.FormWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
       },
       {"MSG_SWITCHDESKTOP wParam=0x00010000 desktop=2", "MSG_DISCONNECT"}},
      {"during LoadSettings",
       [](const testing_support::Request& r) { return IsMessage(r, zelmik::MSG_LOADSETTINGS); },
       [](PluginTest& t) { t.Notify(zelmik::NTF_LOAD); },
       {"CD_REGISTEROPTION type=1 id=1 name=Desktop", "MSG_LOADSETTINGS", "MSG_DISCONNECT"}},
      {"during a desktop name",
       [](const testing_support::Request& r) {
         return IsRecord(r, zelmik::CD_GETDESKTOPNAME) && zelmik::wire::ReadInt32(r.payload.data()) == 2;
       },
       [](PluginTest& t) { t.Notify(zelmik::NTF_CONFIGURE); },
       {"MSG_GETDESKTOPCOUNT", "CD_GETDESKTOPNAME 1", "CD_GETDESKTOPNAME 2", "MSG_DISCONNECT"}},
      {"during OK's SetIntegerOption",
       [](const testing_support::Request& r) { return IsRecord(r, zelmik::CD_SETOPTION); },
       [](PluginTest& t) {
         t.Notify(zelmik::NTF_CONFIGURE);
         t.host().ClearRequests();
         SendMessageW(t.form_->cmdOK().Handle(), BM_CLICK, 0, 0);
       },
       {"CD_SETOPTION id=1 value=0", "MSG_DISCONNECT"}},
  };
  desktops_.names = {"A", "B", "C"};
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(c.name);
    onRequest_ = nullptr;
    form_.reset();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    sessions_.calls.clear();
    Start();
    host().ClearRequests();
    bool fired = false;
    onRequest_ = [this, &fired, &c](const testing_support::Request& r) {
      if (fired || !c.interrupts(r)) return;
      fired = true;
      SendMessageA(connectorWindow_, zelmik::NTF_SHUTDOWN, 0, 0);
    };
    c.act(*this);
    EXPECT_TRUE(fired);
    EXPECT_EQ(Describe(host().Requests()), c.expected);
    EXPECT_FALSE(form_->IsLoaded());
    EXPECT_FALSE(IsWindow(FormWindow()));
    EXPECT_FALSE(IsWindowVisible(FormWindow()));
    EXPECT_EQ(sessions_.RegisterCount(), 0u);
    EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  }
}

}  // namespace
}  // namespace plugin_tests

namespace plugin_tests {
namespace {

// A Shutdown inside a request unloads the form at once but leaves the host
// only once the request has returned. Should Windows end the session
// meanwhile, only the application window is left to hear it, and the leave
// must go out before WM_ENDSESSION returns: the process may end then.
TEST_F(NestedShutdownTest, TheEndOfTheSessionWhileAShutdownsLeaveWaitsSendsItAtOnce) {
  Start();
  host().ClearRequests();
  std::size_t requestsWhenSessionEnded = 0;
  onRequest_ = [this, &requestsWhenSessionEnded](const testing_support::Request& r) {
    if (!IsMessage(r, zelmik::MSG_LOADSETTINGS)) return;
    SendMessageA(connectorWindow_, zelmik::NTF_SHUTDOWN, 0, 0);
    SendMessageA(app_.Handle(), WM_ENDSESSION, TRUE, 0);
    requestsWhenSessionEnded = host().Requests().size();
  };
  Notify(zelmik::NTF_LOAD);
  onRequest_ = nullptr;
  EXPECT_EQ(Describe(host().Requests()),
            (Names{"CD_REGISTEROPTION type=1 id=1 name=Desktop", "MSG_LOADSETTINGS", "MSG_DISCONNECT"}));
  EXPECT_EQ(requestsWhenSessionEnded, 3u) << "the leave must be out before WM_ENDSESSION returns";
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
}

}  // namespace
}  // namespace plugin_tests

namespace plugin_tests {
namespace {

// Windows ends the session while the host's thread is busy (here it waits
// for an event that only this test sets, as a host busy with its own end of
// the session would): the plugin's handling of WM_ENDSESSION, through the
// form or the application window, leaves without waiting for the host.
TEST_F(NestedShutdownTest, TheEndOfTheSessionDoesNotWaitForABusyHost) {
  const struct {
    const char* name;
    HWND (*target)(PluginTest&);
  } cases[] = {
      {"the form", [](PluginTest& t) { return t.FormWindow(); }},
      {"the application window", [](PluginTest& t) { return t.app_.Handle(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetForm();
    Start();
    testing_support::BusyHost busy(*hostThread_);
    SendMessageA(c.target(*this), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    const bool hostStillBusy = busy.Busy();
    busy.Release();
    hostThread_->Run([] {});  // the late MSG_DISCONNECT, if it still comes
    ExpectLeftWithoutWaiting(hostStillBusy, busy.GuardFired());
  }
}

}  // namespace
}  // namespace plugin_tests

namespace plugin_tests {
namespace {

// The host's Shutdown came inside a request and its leave waits for that
// request; then the session ends, heard by the application window alone,
// while the host's thread is busy: that leave goes out at once, and does not
// wait for the host either.
TEST_F(NestedShutdownTest, TheEndOfTheSessionAfterANestedShutdownDoesNotWaitForABusyHost) {
  Start();
  testing_support::HostHold hold;
  bool hostStillBusy = false;
  std::thread windows;
  const HWND app = app_.Handle();
  onRequest_ = [&](const testing_support::Request& r) {
    if (!IsMessage(r, zelmik::MSG_LOADSETTINGS) || windows.joinable()) return;
    SendMessageA(connectorWindow_, zelmik::NTF_SHUTDOWN, 0, 0);
    // Windows ends the session from a thread of its own; this one is busy.
    windows = std::thread([&] {
      while (!hold.Waiting()) Sleep(1);
      SendMessageA(app, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
      hostStillBusy = hold.Waiting();
      hold.Release();
    });
    hold.Wait();
  };
  Notify(zelmik::NTF_LOAD);
  windows.join();
  onRequest_ = nullptr;
  hostThread_->Run([] {});
  ExpectLeftWithoutWaiting(hostStillBusy, hold.GuardFired());
}

}  // namespace
}  // namespace plugin_tests
