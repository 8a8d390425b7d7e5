// Resumora.exe as its own process, as the host starts it: how it ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "FakeHost.h"
#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"

namespace {

using testing_support::Request;
using zelmik::UniqueHandle;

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

Child Launch(const std::string& commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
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

TEST_F(PluginProcess, TaskManagerCloseOfTheApplicationWindowEndsIt) {
  StartPlugin();
  HWND app = AppWindow();
  ASSERT_NE(app, nullptr);
  Send(app, WM_CLOSE);
  EXPECT_EQ(WaitForExit(plugin_), 0);
  ExpectLeftTheHost();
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
  Send(form, WM_CLOSE);
  Send(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(StillRunning(plugin_));
  EXPECT_TRUE(IsWindow(form));
  EXPECT_FALSE(Has(zelmik::MSG_DISCONNECT));
  Send(connector_, zelmik::NTF_SHUTDOWN);
  EXPECT_EQ(WaitForExit(plugin_), 0);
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

}  // namespace
