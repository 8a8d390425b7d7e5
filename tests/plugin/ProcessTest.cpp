// Resumora.exe as its own process, as the host starts it: how it ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeniedMutex.h"
#include "ExitCodes.h"
#include "FakeHost.h"
#include "IntegrityLevel.h"
#include "ModalLoopState.h"
#include "SingleInstance.h"
#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace {

using resumora::ExitCode;
using testing_support::Request;
using zelmik::UniqueHandle;

long Code(ExitCode code) { return static_cast<long>(resumora::ToUint(code)); }

std::string BinaryDir() {
  char path[MAX_PATH]{};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// A command line naming a program beside this one.
std::string ProgramHere(const char* name, const char* arguments = "") {
  std::string line;
  line.append(1, '"').append(BinaryDir()).append(name).append(1, '"');
  if (*arguments) line.append(1, ' ').append(arguments);
  return line;
}

// A started process; one that a failed test left running is ended with it.
class Child {
 public:
  Child() = default;
  explicit Child(HANDLE process) : process_(process) {}
  Child(Child&&) = default;
  Child& operator=(Child&&) = default;
  ~Child() {
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.Get(), 99);
  }
  HANDLE Get() const { return process_.Get(); }
  explicit operator bool() const { return static_cast<bool>(process_); }

 private:
  UniqueHandle process_;
};

Child Launch(const std::string& commandLine, DWORD creationFlags = 0) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr, &startup,
                      &started)) {
    return Child();
  }
  CloseHandle(started.hThread);
  return Child(started.hProcess);
}

Child LaunchPlugin() { return Launch(ProgramHere("Resumora.exe")); }

// The process's exit code, or -1 when it is still running after a guard
// against hangs.
long WaitForExit(const Child& process) {
  if (WaitForSingleObject(process.Get(), 20000) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<long>(code);
}

bool StillRunning(const Child& process) { return WaitForSingleObject(process.Get(), 200) == WAIT_TIMEOUT; }

// A top-level window of the given process.
HWND FindWindowOf(const Child& process, const char* className, const char* title) {
  const DWORD id = GetProcessId(process.Get());
  for (HWND w = FindWindowExA(nullptr, nullptr, className, title); w; w = FindWindowExA(nullptr, w, className, title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == id) return w;
  }
  return nullptr;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) Sleep(10);  // only a guard against hangs
  return done();
}

class PluginProcess : public ::testing::Test {
 protected:
  void StartPlugin() {
    plugin_ = LaunchPlugin();
    ASSERT_TRUE(plugin_);
    ASSERT_TRUE(WaitFor([&] { return Has(zelmik::CD_SHAREDMEMORY); })) << "the plugin did not connect";
    for (const Request& r : host().Requests()) {
      if (r.IsRecord() && r.code == zelmik::CD_CONNECT) connector_ = reinterpret_cast<HWND>(r.wParam);
    }
    Send(connector_, zelmik::NTF_LOAD);
  }
  bool Has(UINT codeOrMessage) const {
    for (const Request& r : host().Requests()) {
      if ((r.IsRecord() ? r.code : r.message) == codeOrMessage) return true;
    }
    return false;
  }
  LRESULT Send(HWND target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    LRESULT result = 0;
    hostThread_.Run([&] { result = SendMessageA(target, message, wParam, lParam); });
    return result;
  }
  // The connector window of each registration, in order.
  std::vector<HWND> Connectors() const {
    std::vector<HWND> connectors;
    for (const Request& r : host().Requests()) {
      if (r.IsRecord() && r.code == zelmik::CD_CONNECT) connectors.push_back(reinterpret_cast<HWND>(r.wParam));
    }
    return connectors;
  }
  std::size_t Count(UINT codeOrMessage) const {
    std::size_t count = 0;
    for (const Request& r : host().Requests()) count += (r.IsRecord() ? r.code : r.message) == codeOrMessage;
    return count;
  }
  HWND AppWindow() const { return FindWindowOf(plugin_, "ResumoraApplication", "Resumora"); }
  HWND FormWindow() const { return FindWindowOf(plugin_, "ResumoraForm", "Resumora - Zelmik"); }
  testing_support::FakeHost& host() const { return hostThread_.Host(); }
  void ExpectLeftTheHost() {
    const auto requests = host().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().message, static_cast<UINT>(zelmik::MSG_DISCONNECT));
  }

  mutable testing_support::HostThread hostThread_;
  Child plugin_;
  HWND connector_ = nullptr;
};

TEST(PluginProcessAlone, EndsAtOnceWhenNoHostRuns) {
  Child plugin = LaunchPlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(WaitForExit(plugin), 0);
}

TEST_F(PluginProcess, HostShutdownIsAnsweredThenThePluginLeavesAndEnds) {
  StartPlugin();
  ASSERT_NE(AppWindow(), nullptr);
  ASSERT_NE(FormWindow(), nullptr);
  std::size_t requestsWhenAnswered = 0;
  LRESULT answer = -1;
  hostThread_.Run([&] {
    answer = SendMessageA(connector_, zelmik::NTF_SHUTDOWN, 0, 0);
    requestsWhenAnswered = host().Requests().size();
  });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(WaitForExit(plugin_), 0);
  EXPECT_FALSE(host().Requests().size() == requestsWhenAnswered) << "no MSG_DISCONNECT after the answer";
  ExpectLeftTheHost();
}

std::size_t CountOf(const std::vector<Request>& requests, UINT message) {
  std::size_t count = 0;
  for (const Request& r : requests) count += (!r.IsRecord() && r.message == message) ? 1 : 0;
  return count;
}

// The ways a close reaches the plugin's windows from other programs, with
// the shown dialog's list focused. The user's close only hides the dialog;
// the Task Manager's (a bare WM_CLOSE) ends the plugin, which leaves the host.
struct WayIn {
  const char* name;
  std::function<void(HWND form, HWND app)> close;  // posted from this process, another than the plugin's
  bool ends;
};

// A key pressed with Alt held, as the keyboard delivers it to the focused window.
void PostAltKey(HWND target, UINT vk) {
  PostMessageA(target, WM_SYSKEYDOWN, vk, 1 | (1 << 29));
  PostMessageA(target, WM_SYSKEYUP, vk, 1 | (1 << 29) | (1 << 30) | (1u << 31));
}

HWND ListOf(HWND form) { return FindWindowExA(form, nullptr, "ComboBox", nullptr); }
HWND OkOf(HWND form) { return FindWindowExA(form, nullptr, "Button", "OK"); }

TEST_F(PluginProcess, TheUsersCloseHidesTheDialogAndTheTaskManagersEndsThePlugin) {
  const WayIn cases[] = {
      {"the close box", [](HWND form, HWND) { PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
      {"the system menu's Close, with the low bits that the system keeps",
       [](HWND form, HWND) { PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE | 0x3, MAKELPARAM(10, 10)); }, false},
      {"Alt+F4 on the list", [](HWND form, HWND) { PostAltKey(ListOf(form), VK_F4); }, false},
      {"Alt+F4 on OK", [](HWND form, HWND) { PostAltKey(OkOf(form), VK_F4); }, false},
      {"End Task: a bare WM_CLOSE to the shown dialog", [](HWND form, HWND) { PostMessageA(form, WM_CLOSE, 0, 0); },
       true},
      {"a bare WM_CLOSE to the application window", [](HWND, HWND app) { PostMessageA(app, WM_CLOSE, 0, 0); }, true},
      {"taskkill: a bare WM_CLOSE to every top-level window",
       [](HWND form, HWND app) {
         PostMessageA(form, WM_CLOSE, 0, 0);
         PostMessageA(app, WM_CLOSE, 0, 0);
       },
       true},
  };
  for (const WayIn& c : cases) {
    SCOPED_TRACE(c.name);
    host().ClearRequests();
    StartPlugin();
    const HWND form = FormWindow();
    const HWND app = AppWindow();
    ASSERT_TRUE(form && app);
    Send(connector_, zelmik::NTF_CONFIGURE);
    ASSERT_TRUE(IsWindowVisible(form));
    ASSERT_TRUE(ListOf(form) && OkOf(form));
    const std::size_t before = host().Requests().size();
    c.close(form, app);
    if (c.ends) {
      EXPECT_EQ(WaitForExit(plugin_), 0);
      const auto requests = host().Requests();
      EXPECT_EQ(CountOf(requests, zelmik::MSG_DISCONNECT), 1u) << "the plugin leaves the host, once";
      ASSERT_FALSE(requests.empty());
      EXPECT_EQ(requests.back().message, static_cast<UINT>(zelmik::MSG_DISCONNECT));
      EXPECT_EQ(requests.back().wParam, 1u) << "under its own number";
      continue;
    }
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(form); })) << "the dialog is still shown";
    EXPECT_TRUE(StillRunning(plugin_));
    EXPECT_TRUE(IsWindow(form));
    EXPECT_EQ(host().Requests().size(), before) << "the user's close tells the host nothing";
    Send(connector_, zelmik::NTF_SHUTDOWN);
    EXPECT_EQ(WaitForExit(plugin_), 0);
  }
}

// Windows may end the process as soon as WM_ENDSESSION returns. Here it comes
// while the plugin waits for the host's answer to MSG_LOADSETTINGS: the host
// hears the leave inside its own handling of that request, before
// WM_ENDSESSION has returned, and nothing from the plugin after it.
TEST_F(PluginProcess, TheEndOfTheSessionInsideARequestLeavesBeforeItReturns) {
  std::size_t requestsWhenEndSessionReturned = 0;
  bool sent = false;
  host().SetAnswer([&](const Request& r) -> LRESULT {
    if (r.IsRecord()) return r.code == zelmik::CD_CONNECT ? 1 : 0;
    if (r.message != zelmik::MSG_LOADSETTINGS || sent) return 0;
    sent = true;
    HWND form = FormWindow();
    SendMessageA(form, WM_QUERYENDSESSION, 0, 0);
    SendMessageA(form, WM_ENDSESSION, TRUE, 0);
    requestsWhenEndSessionReturned = host().Requests().size();
    return 0;
  });
  StartPlugin();
  EXPECT_EQ(WaitForExit(plugin_), 0);
  ASSERT_TRUE(sent);
  const auto requests = host().Requests();
  ASSERT_FALSE(requests.empty());
  ASSERT_GT(requestsWhenEndSessionReturned, 0u);
  EXPECT_EQ(requests[requestsWhenEndSessionReturned - 1].message, static_cast<UINT>(zelmik::MSG_DISCONNECT))
      << "the last request before WM_ENDSESSION returned";
  EXPECT_EQ(requests.size(), requestsWhenEndSessionReturned) << "the plugin said more after WM_ENDSESSION";
}

TEST_F(PluginProcess, WindowsEndingTheSessionEndsIt) {
  StartPlugin();
  HWND form = FormWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Send(form, WM_QUERYENDSESSION, 0, 0), TRUE);
  Send(form, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(WaitForExit(plugin_), 0);
  ExpectLeftTheHost();
}

TEST_F(PluginProcess, ACancelledSessionEndOrAUserCloseKeepsItRunning) {
  StartPlugin();
  HWND form = FormWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Send(form, WM_QUERYENDSESSION, 0, 0), TRUE);
  Send(form, WM_ENDSESSION, FALSE, 0);
  Send(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(StillRunning(plugin_));
  EXPECT_TRUE(IsWindow(form));
  EXPECT_FALSE(Has(zelmik::MSG_DISCONNECT));
  Send(connector_, zelmik::NTF_SHUTDOWN);
  EXPECT_EQ(WaitForExit(plugin_), 0);
}

// A loop of Windows' own that runs on the plugin's thread while the host or
// Windows ends it: the message that ends the plugin is handled inside that
// loop, which would keep the thread after the form has gone.
struct ModalLoop {
  const char* name;
  WPARAM command;  // WM_SYSCOMMAND posted to the shown dialog
  LPARAM lParam;
};

struct WayOut {
  const char* name;
  std::function<void(HWND form)> end;
};

TEST_F(PluginProcess, EveryWayOutEndsTheProcessWhileAMenuOrAMoveRuns) {
  const ModalLoop loops[] = {
      {"the system menu open", SC_KEYMENU, ' '},
      {"a move of the dialog", SC_MOVE, 0},
  };
  const WayOut waysOut[] = {
      {"the host's Shutdown", [this](HWND) { Send(connector_, zelmik::NTF_SHUTDOWN); }},
      {"Windows ending the session",
       [this](HWND form) {
         Send(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
         Send(form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       }},
      {"End task: a bare WM_CLOSE to the dialog", [this](HWND form) { Send(form, WM_CLOSE); }},
  };
  for (const ModalLoop& modal : loops) {
    for (const WayOut& way : waysOut) {
      SCOPED_TRACE(std::string(modal.name) + ", then " + way.name);
      host().ClearRequests();
      StartPlugin();
      const HWND form = FormWindow();
      ASSERT_NE(form, nullptr);
      Send(connector_, zelmik::NTF_CONFIGURE);
      const DWORD thread = GetWindowThreadProcessId(form, nullptr);
      PostMessageA(form, WM_SYSCOMMAND, modal.command, modal.lParam);
      ASSERT_TRUE(WaitFor([&] { return testing_support::InModalLoop(thread); })) << "the modal loop did not start";
      way.end(form);
      EXPECT_EQ(WaitForExit(plugin_), Code(ExitCode::Ended)) << "-1: the process outlived its form";
      EXPECT_EQ(Count(zelmik::MSG_DISCONNECT), 1u);
      ExpectLeftTheHost();
    }
  }
}

TEST(PluginProcessAlone, EndsWhenTheHostProcessEndsWithoutAShutdown) {
  Child host = Launch(ProgramHere("resumora_tinyhost.exe", "--exit-after-load"));
  ASSERT_TRUE(host);
  ASSERT_TRUE(WaitFor([&] { return FindWindowOf(host, zelmik::HOST_WINDOW_CLASS, zelmik::HOST_WINDOW_TITLE); }));
  Child plugin = LaunchPlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(WaitForExit(host), 0);
  EXPECT_EQ(WaitForExit(plugin), 0) << "the plugin outlived its host";
}

// A host whose process ends while it handles the registration: Windows
// answers the plugin's SendMessageA with an error (under Wine, the same one
// that an elevated host's refusal gives), and the plugin ends as for any
// host that has gone, not as one out of its reach.
TEST(PluginProcessAlone, AHostThatDiesInsideTheRegistrationIsAnOrdinaryEnd) {
  Child host = Launch(ProgramHere("resumora_tinyhost.exe", "--die-on-connect"));
  ASSERT_TRUE(host);
  ASSERT_TRUE(WaitFor([&] { return FindWindowOf(host, zelmik::HOST_WINDOW_CLASS, zelmik::HOST_WINDOW_TITLE); }));
  Child plugin = LaunchPlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(WaitForExit(host), 0);
  EXPECT_EQ(WaitForExit(plugin), Code(ExitCode::Ended)) << "taken for a host out of reach";
}

// Another program's top-level window with the class and title of the
// plugin's application window.
class Lookalike {
 public:
  Lookalike() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ResumoraApplication";
    RegisterClassA(&wc);  // fails harmlessly once it exists
    hWnd_ = CreateWindowExA(0, wc.lpszClassName, "Resumora", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                            nullptr);
  }
  ~Lookalike() { DestroyWindow(hWnd_); }
  HWND Handle() const { return hWnd_; }

 private:
  HWND hWnd_ = nullptr;
};

TEST_F(PluginProcess, TheSwitchingExceptionIsItsOwnApplicationWindowAmongLookalikes) {
  const Lookalike before;
  plugin_ = LaunchPlugin();
  ASSERT_TRUE(plugin_);
  ASSERT_TRUE(WaitFor([&] { return Has(zelmik::CD_SHAREDMEMORY); })) << "the plugin did not connect";
  const Lookalike after;
  ASSERT_TRUE(before.Handle() && after.Handle());
  const std::vector<HWND> connectors = Connectors();
  ASSERT_EQ(connectors.size(), 1u);
  Send(connectors[0], zelmik::NTF_LOAD);
  const HWND own = AppWindow();
  ASSERT_NE(own, nullptr);
  std::vector<HWND> exempted;
  for (const Request& r : host().Requests()) {
    if (!r.IsRecord() && r.message == zelmik::MSG_SETSWITCHINGEXCEPTION)
      exempted.push_back(reinterpret_cast<HWND>(r.wParam));
  }
  EXPECT_EQ(exempted, std::vector<HWND>{own}) << "lookalikes " << before.Handle() << " and " << after.Handle();
  Send(connectors[0], zelmik::NTF_SHUTDOWN);
  EXPECT_EQ(WaitForExit(plugin_), Code(ExitCode::Ended));
}

// ---- One Resumora per session ---------------------------------------------------

// A second copy while the first runs: tests/faults (HostFaults.ASecondCopy...).
TEST_F(PluginProcess, AFirstCopyThatEndsWithinTheWaitLetsTheSecondRegister) {
  StartPlugin();
  Child second = LaunchPlugin();
  ASSERT_TRUE(second);
  // Not a measure of time: a copy that gave up at once would have ended by
  // now (unless Wine was slower to start it, when this proves less).
  EXPECT_TRUE(WaitForSingleObject(second.Get(), 1000) == WAIT_TIMEOUT) << "the second copy did not wait";
  Send(connector_, zelmik::NTF_SHUTDOWN);
  EXPECT_EQ(WaitForExit(plugin_), Code(ExitCode::Ended));
  ASSERT_TRUE(WaitFor([&] { return Count(zelmik::CD_SHAREDMEMORY) == 2; })) << "the second copy did not register";
  const std::vector<HWND> connectors = Connectors();
  ASSERT_EQ(connectors.size(), 2u);
  Send(connectors[1], zelmik::NTF_SHUTDOWN);
  EXPECT_EQ(WaitForExit(second), Code(ExitCode::Ended));
}

// ---- How it ends, by its exit code --------------------------------------------------

TEST_F(PluginProcess, ARefusedRegistrationIsAnOrdinaryEnd) {
  host().SetPluginNumber(0);
  plugin_ = LaunchPlugin();
  ASSERT_TRUE(plugin_);
  EXPECT_EQ(WaitForExit(plugin_), Code(ExitCode::Ended)) << "not taken for a host out of reach";
  EXPECT_EQ(Count(zelmik::CD_CONNECT), 1u);
}

// msvcrt's failures (its abort, its runtime error exit) show a message box
// in a GUI program unless its error mode says otherwise; the probe ends with
// 77 as soon as any window is made. Left untold, the box is there: the probe
// can see one. Started with Windows' default error mode, not the test's, so
// that the flags are the probe's own.
TEST(PluginProcessAlone, AnAbortInsideTheRuntimeShowsNothingAndEnds) {
  struct AbortCase {
    const char* argument;
    long exitCode;
  };
  const AbortCase cases[] = {
      {"", 3},
      {" amsg", 255},
      {" untold amsg", 77},
      {" mode", SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(std::string("resumora_abort_probe.exe") + c.argument);
    Child probe = Launch(ProgramHere("resumora_abort_probe.exe") + c.argument, CREATE_DEFAULT_ERROR_MODE);
    ASSERT_TRUE(probe);
    EXPECT_EQ(WaitForExit(probe), c.exitCode) << "77: a message box was made";
  }
}

TEST(PluginProcessAlone, AFatalErrorEndsAtOnceWithItsOwnCode) {
  Child probe = Launch(ProgramHere("resumora_terminate_probe.exe"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(WaitForExit(probe), Code(ExitCode::FatalError)) << "42: the handler fell back to abort";
}

// The plugin started while something holds its instance guard's name.
long EndWithTheGuardNameHeldBy(zelmik::UniqueHandle holder) {
  if (!holder) return -2;
  Child plugin = LaunchPlugin();
  return plugin ? WaitForExit(plugin) : -2;
}

void WINAPI IgnoreLine(LPCSTR) {}

// Every exit code that docs/windows-checklist.md publishes, against the way
// out that produces it: Resumora.exe itself where Wine can stage the cause,
// the decision that the process takes where it cannot (Wine has no
// integrity levels). Two ways that ended with one code would fail here.
TEST(PluginProcessAlone, EveryPublishedExitCodeComesFromItsWayOut) {
  const char* guard = resumora::kInstanceGuardName;
  const struct {
    long published;
    const char* way;
    std::function<long()> end;
  } codes[] = {
      {0, "no host runs", [] { return WaitForExit(LaunchPlugin()); }},
      {3, "a fatal error", [] { return WaitForExit(Launch(ProgramHere("resumora_terminate_probe.exe"))); }},
      {10, "another copy holds the guard",
       [guard] { return EndWithTheGuardNameHeldBy(zelmik::UniqueHandle(CreateMutexA(nullptr, TRUE, guard))); }},
      {11, "Zelmik runs elevated",
       [] { return Code(*resumora::EndForLevels(resumora::LevelComparison::HostHigher, &IgnoreLine)); }},
      {12, "Resumora runs elevated",
       [] { return Code(*resumora::EndForLevels(resumora::LevelComparison::PluginHigher, &IgnoreLine)); }},
      {13, "an event has the guard's name",
       [guard] { return EndWithTheGuardNameHeldBy(zelmik::UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, guard))); }},
      {13, "a mutex of that name denies this user",
       [guard] { return EndWithTheGuardNameHeldBy(testing_support::MutexDeniedToAll(guard)); }},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.way);
    EXPECT_EQ(c.end(), c.published);
  }
}

}  // namespace
