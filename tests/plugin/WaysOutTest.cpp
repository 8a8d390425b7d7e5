// Every way the plugin ends: what Windows is told about the session
// notifications before the form's window goes, and when the host hears the
// plugin leave.
#include "PluginFixture.h"

#include <wtsapi32.h>

#include <algorithm>
#include <string>

#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

using testing_support::Request;
using Names = std::vector<std::string>;

// Windows requires a window registered for session notifications to be
// unregistered before it is destroyed, once for each registration that
// succeeded; and nothing may be registered after.
void ExpectEveryRegistrationUndone(const RecordingSessions& sessions, std::size_t succeeded, HWND form) {
  std::size_t unregisters = 0;
  for (const RecordingSessions::Call& call : sessions.calls) {
    if (call.registers) {
      EXPECT_EQ(unregisters, 0u) << "registered after an unregistration";
      continue;
    }
    ++unregisters;
    EXPECT_EQ(call.hWnd, form) << "unregisters a window that is not the form's";
    EXPECT_TRUE(call.windowAlive) << "unregisters after the form's window is gone";
  }
  EXPECT_EQ(unregisters, succeeded) << "one unregistration for each registration that succeeded";
}

std::size_t CountOf(const std::vector<Request>& requests, UINT message) {
  std::size_t count = 0;
  for (const Request& r : requests) count += IsMessage(r, message) ? 1 : 0;
  return count;
}

// How the form came to be registered, or not, before it ends.
struct History {
  const char* name;
  int loads;                  // NTF_LOAD notifications
  std::vector<DWORD> staged;  // what the registrations answer, in turn (then success)
  bool servicesStart;         // the session services become ready afterwards
  std::size_t succeeded;      // registrations that succeeded
};

struct WayOut {
  const char* name;
  std::function<void(PluginTest&)> leave;
};

TEST_F(PluginTest, EveryWayOutUnregistersEachSessionRegistrationBeforeTheWindowGoes) {
  const History histories[] = {
      {"never loaded", 0, {}, false, 0},
      {"loaded once", 1, {}, false, 1},
      {"loaded twice", 2, {}, false, 2},
      {"registration refused", 1, {ERROR_ACCESS_DENIED}, false, 0},
      {"session services not started yet", 1, {RPC_S_INVALID_BINDING}, false, 0},
      {"registered once the session services started", 1, {RPC_S_INVALID_BINDING}, true, 1},
      {"loaded twice, the second time after the services started", 2, {RPC_S_INVALID_BINDING}, true, 2},
  };
  const WayOut waysOut[] = {
      {"the host's Shutdown", [](PluginTest& t) { t.Notify(zelmik::NTF_SHUTDOWN); }},
      {"Windows ending the session",
       [](PluginTest& t) {
         t.SendFromOutside(t.FormWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
         t.SendFromOutside(t.FormWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       }},
      {"the Task Manager's End Task on the shown dialog",
       [](PluginTest& t) {
         t.Notify(zelmik::NTF_CONFIGURE);
         t.SendFromOutside(t.FormWindow(), WM_CLOSE);
       }},
      {"the Task Manager's close of the application window",
       [](PluginTest& t) { t.SendFromOutside(t.app_.Handle(), WM_CLOSE); }},
      {"a WM_QUIT posted from outside",
       [](PluginTest& t) {
         // From this thread: the host thread's Run would take it out of the
         // queue while it waits. Any program can post it to the plugin's thread.
         PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
         t.loop_.Run();
         t.form_->Unload();  // as the process does once its loop has ended with the form loaded
       }},
  };
  // The session services' ready event, not set: a failed registration waits for it.
  zelmik::UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, "Global\\TermSrvReadyEvent"));
  ASSERT_TRUE(ready);
  for (const History& h : histories) {
    for (const WayOut& way : waysOut) {
      SCOPED_TRACE(std::string(h.name) + ", then " + way.name);
      ForgetForm();
      ResetEvent(ready.Get());
      Start();
      sessions_.stagedErrors = h.staged;
      for (int i = 0; i < h.loads; ++i) {
        Notify(zelmik::NTF_LOAD);
        if (i == 0 && h.servicesStart) {
          SetEvent(ready.Get());
          ASSERT_TRUE(RunLoopUntil([&] { return sessions_.RegisterCount() == 2; }));
        }
      }
      way.leave(*this);
      ASSERT_TRUE(RunLoopUntil([&] { return CountOf(host().Requests(), zelmik::MSG_DISCONNECT) > 0; }));
      EXPECT_FALSE(form_->IsLoaded());
      EXPECT_FALSE(IsWindow(FormWindow()));
      ExpectEveryRegistrationUndone(sessions_, h.succeeded, FormWindow());
      RunLoopIdle();
      EXPECT_EQ(CountOf(host().Requests(), zelmik::MSG_DISCONNECT), 1u);
      EXPECT_EQ(loop_.WatchCount(), 0u) << "a wait for the session services outlived the form";
    }
  }
}

// A timer procedure that the plugin never set, named by a WM_TIMER that
// another program posts (Wine's DispatchMessage would call it).
int foreignTimerCalls = 0;
void CALLBACK ForeignTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++foreignTimerCalls; }

TEST_F(PluginTest, AWmTimerNamingAProcedureIsNotCalled) {
  StartAndLoad();
  foreignTimerCalls = 0;
  const auto proc = reinterpret_cast<LPARAM>(&ForeignTimerProc);
  for (HWND target : {FormWindow(), app_.Handle(), connectorWindow_}) PostMessageA(target, WM_TIMER, 1, proc);
  PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, 1, proc);
  RunLoopIdle();
  EXPECT_EQ(foreignTimerCalls, 0);
  EXPECT_TRUE(form_->IsLoaded());
}

std::string BinaryDir() {
  char path[MAX_PATH]{};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// A host that loads the plugin and ends without a word, in a process of its
// own: the plugin sees its process end.
TEST_F(PluginTest, TheHostsDeathUnregistersBeforeTheWindowGoes) {
  StopHost();
  std::string commandLine;
  commandLine.append(1, '"').append(BinaryDir()).append("resumora_tinyhost.exe\" --exit-after-load");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
  CloseHandle(started.hThread);
  zelmik::UniqueHandle hostProcess(started.hProcess);
  ASSERT_TRUE(RunLoopUntil([] { return FindWindowA(zelmik::HOST_WINDOW_CLASS, zelmik::HOST_WINDOW_TITLE); }));
  Start();
  ASSERT_TRUE(RunLoopUntil([&] { return !form_->IsLoaded(); })) << "the plugin outlived its host";
  EXPECT_EQ(WaitForSingleObject(hostProcess.Get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(sessions_.RegisterCount(), 1u) << "the host's load registers";
  ExpectEveryRegistrationUndone(sessions_, 1, FormWindow());
  EXPECT_FALSE(IsWindow(FormWindow()));
}

// An unload that starts inside a request to the host: Windows or another
// program sends its message while the plugin waits for the host's answer.
struct NestedUnload {
  const char* name;
  std::function<void(PluginTest&)> act;            // what makes the plugin send the request (host thread)
  std::function<bool(const Request&)> interrupts;  // the request during which it comes
  UINT message;                                    // WM_ENDSESSION (after WM_QUERYENDSESSION) or WM_CLOSE
  bool toApplicationWindow;
};

std::size_t DisconnectsAmongFirst(const std::vector<Request>& requests, std::size_t count) {
  return CountOf(std::vector<Request>(requests.begin(), requests.begin() + std::min(count, requests.size())),
                 zelmik::MSG_DISCONNECT);
}

TEST_F(PluginTest, AnUnloadInsideARequestLeavesAfterTheAnswerUnlessTheSessionEnds) {
  const auto loadSettings = [](const Request& r) { return IsMessage(r, zelmik::MSG_LOADSETTINGS); };
  const auto desktopCount = [](const Request& r) { return IsMessage(r, zelmik::MSG_GETDESKTOPCOUNT); };
  const auto switchDesktop = [](const Request& r) { return IsMessage(r, zelmik::MSG_SWITCHDESKTOP); };
  // Sent from the host's thread.
  const auto load = [](PluginTest& t) { SendMessageA(t.connectorWindow_, zelmik::NTF_LOAD, 0, 0); };
  const auto configure = [](PluginTest& t) { SendMessageA(t.connectorWindow_, zelmik::NTF_CONFIGURE, 0, 0); };
  const auto unlock = [](PluginTest& t) { SendMessageA(t.FormWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1); };
  const NestedUnload cases[] = {
      {"the end of the session during Load's LoadSettings", load, loadSettings, WM_ENDSESSION, false},
      {"the end of the session during Configure's DesktopCount", configure, desktopCount, WM_ENDSESSION, false},
      {"the end of the session during the switch on unlock", unlock, switchDesktop, WM_ENDSESSION, false},
      {"End Task on the dialog during Configure's DesktopCount", configure, desktopCount, WM_CLOSE, false},
      {"the Task Manager's close during Load's LoadSettings", load, loadSettings, WM_CLOSE, true},
      {"the Task Manager's close during the switch on unlock", unlock, switchDesktop, WM_CLOSE, true},
  };
  desktops_.names = {"A", "B", "C"};
  for (const NestedUnload& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetForm();
    Start();
    Request loadSettingsRequest;
    loadSettingsRequest.message = zelmik::MSG_LOADSETTINGS;
    const bool interruptsLoad = c.interrupts(loadSettingsRequest);
    if (!interruptsLoad) Notify(zelmik::NTF_LOAD);  // else the case's own Load is interrupted
    SendOption(1, 2);
    const std::size_t registered = sessions_.RegisterCount();
    host().ClearRequests();

    bool fired = false;
    std::size_t requestsWhenRequestAnswered = 0;
    onRequest_ = [&](const Request& r) {
      if (fired || !c.interrupts(r)) return;
      fired = true;
      HWND target = c.toApplicationWindow ? app_.Handle() : FormWindow();
      if (c.message == WM_ENDSESSION) SendMessageA(target, WM_QUERYENDSESSION, 0, 0);
      SendMessageA(target, c.message, c.message == WM_ENDSESSION ? TRUE : 0, 0);
      requestsWhenRequestAnswered = host().Requests().size();
    };
    hostThread_->Run([&] { c.act(*this); });
    ASSERT_TRUE(fired);
    RunLoopUntil([&] { return CountOf(host().Requests(), zelmik::MSG_DISCONNECT) > 0; });
    RunLoopIdle();
    onRequest_ = nullptr;

    const std::vector<Request> requests = host().Requests();
    SCOPED_TRACE(::testing::PrintToString(Describe(requests)));
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(IsMessage(requests.back(), zelmik::MSG_DISCONNECT)) << "the leave is the plugin's last word";
    EXPECT_EQ(CountOf(requests, zelmik::MSG_DISCONNECT), 1u);
    if (c.message == WM_ENDSESSION) {
      EXPECT_EQ(requestsWhenRequestAnswered, requests.size())
          << "the process may end when WM_ENDSESSION returns: the leave must be out by then, and nothing after it";
    } else {
      EXPECT_EQ(DisconnectsAmongFirst(requests, requestsWhenRequestAnswered), 0u)
          << "the host must have answered the request before the plugin leaves";
      // That the host's own message is answered before the leave is pinned
      // where it can be seen, in the connector's tests with a host that only
      // waits (Leave.TheHostGetsItsAnswerBeforeTheDisconnect). Here the host
      // is still inside its handling of the interrupted request when the
      // plugin answers and then leaves: the host's thread may take the leave
      // in before its own SendMessage returns, although the answer came
      // first, so the count after that return proves nothing either way.
    }
    EXPECT_FALSE(form_->IsLoaded());
    EXPECT_FALSE(IsWindow(FormWindow()));
    ExpectEveryRegistrationUndone(sessions_, registered, FormWindow());
  }
}

}  // namespace
}  // namespace plugin_tests
