// Faults of the host and of other programs, each against the real plugin
// process: a host that dies, a host window that vanishes, notifications
// nested inside the plugin's own requests, a reply block that someone else
// made first, two plugins against one host, and a program that writes into
// the plugin's windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "PluginHarness.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

using namespace harness;
using namespace zelmik;

namespace {

constexpr UINT WM_WTSSESSION_CHANGE_ = 0x2B1;
constexpr WPARAM WTS_SESSION_UNLOCK_ = 8;

// A plugin that a child host started, opened by pid. Should it outlive the
// test it is ended, or it would keep the test's output open.
class OpenedProcess {
 public:
  explicit OpenedProcess(DWORD pid)
      : handle_(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid)) {}
  ~OpenedProcess() {
    if (!handle_) return;
    if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) TerminateProcess(handle_, 99);
    CloseHandle(handle_);
  }
  OpenedProcess(const OpenedProcess&) = delete;
  OpenedProcess& operator=(const OpenedProcess&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Loads the plugin and waits for the last step of Load.
void Load(PluginHost& host, const StartedPlugin& plugin) {
  const auto before = CountOf(host.Requests(), IsMessage(MSG_SETSWITCHINGEXCEPTION));
  ASSERT_TRUE(Send(plugin.connector, NTF_LOAD, 0, 0));
  ASSERT_TRUE(host.WaitFor(IsMessage(MSG_SETSWITCHINGEXCEPTION), 5s, before + 1)) << Describe(host.Requests());
}

// Checks that the plugin has ended cleanly: exit code 0 and one
// MSG_DISCONNECT with its own number.
void ExpectEndedWithOneDisconnect(PluginHost& host, StartedPlugin& plugin, const char* cause) {
  ASSERT_TRUE(plugin.process.WaitExit(10s)) << "the plugin did not end on " << cause;
  EXPECT_EQ(plugin.process.ExitCode(), 0u);
  const auto requests = host.Requests();
  const auto isOwnDisconnect = [&](const Request& r) {
    return IsMessage(MSG_DISCONNECT)(r) && r.wParam == WPARAM(plugin.number);
  };
  EXPECT_EQ(CountOf(requests, isOwnDisconnect), 1u) << "after " << cause << ": " << Describe(requests);
}

// Tells the plugin to end and checks that it did so cleanly.
void ShutDownCleanly(PluginHost& host, StartedPlugin& plugin) {
  Send(plugin.connector, NTF_SHUTDOWN, 0, 0);
  ExpectEndedWithOneDisconnect(host, plugin, "shutdown");
}

struct Target {
  HWND hWnd;
  const char* name;
};

std::vector<Request> SwitchesOf(const std::vector<Request>& requests) {
  std::vector<Request> switches;
  for (const auto& r : requests)
    if (IsMessage(MSG_SWITCHDESKTOP)(r)) switches.push_back(r);
  return switches;
}

// ---- The host process ends without Shutdown ------------------------------------

TEST(HostFaults, PluginEndsByItselfWhenTheHostProcessDies) {
  const std::string eventName = "ResumoraFaultHostReady-" + std::to_string(GetCurrentProcessId());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_TRUE(ready);
  ChildProcess childHost = ChildProcess::Start(Argument(1), "\"" + PluginPath() + "\" " + eventName);
  ASSERT_TRUE(childHost) << "cannot start the child host " << Argument(1);
  const bool loaded = WaitForSingleObject(ready, 15000) == WAIT_OBJECT_0;
  CloseHandle(ready);
  ASSERT_TRUE(loaded) << "the child host did not load its plugin (exit code " << childHost.ExitCode() << ")";

  HWND form = FindWindowA(nullptr, "Resumora - Zelmik");
  ASSERT_TRUE(form);
  DWORD pluginPid = 0;
  GetWindowThreadProcessId(form, &pluginPid);
  OpenedProcess plugin(pluginPid);
  ASSERT_TRUE(plugin.Get());

  childHost.Terminate();  // no Shutdown, no answer, nothing: gone
  ASSERT_EQ(WaitForSingleObject(plugin.Get(), 10000), WAIT_OBJECT_0) << "the plugin outlived its host";
  DWORD code = 1;
  GetExitCodeProcess(plugin.Get(), &code);
  EXPECT_EQ(code, 0u) << "a plugin whose host is gone ends as if closed, not as a failure";
}

// ---- The host window vanishes -------------------------------------------------------

TEST(HostFaults, RequestsToAVanishedHostWindowGetNothingAndNothingSpins) {
  PluginHost host;
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << Describe(host.Requests());
  Load(host, plugin);
  const int linuxPid = LinuxPidOfPlugin();

  const HWND hostWindow = host.Window();
  host.DestroyHostWindow();
  ASSERT_FALSE(IsWindow(hostWindow));

  // Every kind of request now goes to a window that is gone.
  EXPECT_EQ(Send(plugin.form, WM_WTSSESSION_CHANGE_, WTS_SESSION_UNLOCK_, 0), std::optional<LRESULT>(0));
  EXPECT_TRUE(Send(plugin.connector, NTF_CONFIGURE, 0, 0)) << "the dialog hangs on a vanished host";
  EXPECT_TRUE(Send(plugin.connector, NTF_LOAD, 0, 0)) << "Load hangs on a vanished host";
  EXPECT_TRUE(plugin.process.Running());

  // Idle, it uses no processor time: nothing retries or polls.
  if (linuxPid > 0) {
    const auto before = CpuTicks(linuxPid);
    std::this_thread::sleep_for(1s);
    EXPECT_LT(CpuTicks(linuxPid) - before, 20u) << "the plugin spins after its host window vanished";
  }
  Send(plugin.connector, NTF_SHUTDOWN, 0, 0);
  EXPECT_TRUE(plugin.process.WaitExit(10s));
  EXPECT_EQ(plugin.process.ExitCode(), 0u);
}

// ---- A WM_QUIT from another program ---------------------------------------------

// Any program may post WM_QUIT to the plugin's thread. The loop ends with the
// form still loaded; the host must still hear that the plugin leaves.
TEST(OtherPrograms, AQuitPostedFromOutsideStillEndsWithOneDisconnect) {
  PluginHost host;
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << Describe(host.Requests());
  Load(host, plugin);
  const DWORD thread = GetWindowThreadProcessId(plugin.form, nullptr);
  ASSERT_TRUE(PostThreadMessageA(thread, WM_QUIT, 0, 0));
  ExpectEndedWithOneDisconnect(host, plugin, "a WM_QUIT from outside");
}

// ---- Notifications nested inside the plugin's own requests ----------------------

// While the plugin waits for its answer to `request`, the host sends
// `nested` to it (once), then answers 0.
struct NestedCase {
  const char* name;
  std::function<bool(const Request&)> request;
  UINT nested;
  // What starts it: NTF_LOAD, NTF_CONFIGURE or an unlock.
  UINT start;
  bool endsPlugin;  // the nested notification is a Shutdown
};

class NestedDelivery : public testing::TestWithParam<NestedCase> {};

TEST_P(NestedDelivery, StateStaysConsistentAndThePluginEndsCleanly) {
  const NestedCase& c = GetParam();
  PluginHost host;
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << Describe(host.Requests());
  if (c.start != NTF_LOAD) Load(host, plugin);

  auto done = std::make_shared<std::atomic<bool>>(false);
  const HWND connector = plugin.connector;
  host.SetHook([&c, done, connector](const Request& r) -> std::optional<LRESULT> {
    if (!c.request(r) || done->exchange(true)) return std::nullopt;
    Send(connector, c.nested, 0, 0);
    return std::nullopt;  // then the usual answer
  });
  host.ClearRequests();
  if (c.start == WM_WTSSESSION_CHANGE_) Send(plugin.form, WM_WTSSESSION_CHANGE_, WTS_SESSION_UNLOCK_, 0);
  else Send(plugin.connector, c.start, 0, 0);
  ASSERT_TRUE(done->load()) << c.name << ": the request never came:" << Describe(host.Requests());

  if (c.endsPlugin) {
    ASSERT_TRUE(plugin.process.WaitExit(10s)) << c.name << ": the plugin did not end";
    EXPECT_EQ(plugin.process.ExitCode(), 0u) << c.name;
    const auto requests = host.Requests();
    EXPECT_EQ(CountOf(requests, IsMessage(MSG_DISCONNECT)), 1u) << c.name << ":" << Describe(requests);
    // Nothing is asked of the host once the plugin has said goodbye.
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(IsMessage(MSG_DISCONNECT)(requests.back())) << c.name << ":" << Describe(requests);
    return;
  }
  // Still whole: the option is there, an unlock switches once, to desktop 3.
  host.SetHook(nullptr);
  host.ClearRequests();
  EXPECT_EQ(Send(plugin.form, WM_WTSSESSION_CHANGE_, WTS_SESSION_UNLOCK_, 0), std::optional<LRESULT>(0));
  std::this_thread::sleep_for(200ms);
  const auto switches = SwitchesOf(host.Requests());
  ASSERT_EQ(switches.size(), 1u) << c.name << ":" << Describe(host.Requests());
  EXPECT_EQ(switches[0].wParam, 0x00010000u);
  EXPECT_EQ(switches[0].lParam, 3);
  ShutDownCleanly(host, plugin);
}

INSTANTIATE_TEST_SUITE_P(
    HostFaults, NestedDelivery,
    testing::Values(
        NestedCase{"Shutdown inside LoadSettings", IsMessage(MSG_LOADSETTINGS), NTF_SHUTDOWN, NTF_LOAD, true},
        NestedCase{"Shutdown inside RegisterOption", IsRecord(CD_REGISTEROPTION), NTF_SHUTDOWN, NTF_LOAD, true},
        NestedCase{"Shutdown inside SetSwitchingException", IsMessage(MSG_SETSWITCHINGEXCEPTION), NTF_SHUTDOWN,
                   NTF_LOAD, true},
        NestedCase{"Shutdown inside DesktopCount", IsMessage(MSG_GETDESKTOPCOUNT), NTF_SHUTDOWN, NTF_CONFIGURE, true},
        NestedCase{"Shutdown inside GetDesktopName", IsRecord(CD_GETDESKTOPNAME), NTF_SHUTDOWN, NTF_CONFIGURE, true},
        NestedCase{"Shutdown inside SwitchDesktop", IsMessage(MSG_SWITCHDESKTOP), NTF_SHUTDOWN, WM_WTSSESSION_CHANGE_,
                   true},
        NestedCase{"Load inside RegisterOption", IsRecord(CD_REGISTEROPTION), NTF_LOAD, NTF_LOAD, false},
        NestedCase{"Load inside LoadSettings", IsMessage(MSG_LOADSETTINGS), NTF_LOAD, NTF_LOAD, false},
        NestedCase{"Configure inside DesktopCount", IsMessage(MSG_GETDESKTOPCOUNT), NTF_CONFIGURE, NTF_CONFIGURE,
                   false},
        NestedCase{"Unlock-time Load inside SwitchDesktop", IsMessage(MSG_SWITCHDESKTOP), NTF_LOAD,
                   WM_WTSSESSION_CHANGE_, false}),
    [](const testing::TestParamInfo<NestedCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// ---- A reply block that another process made first ---------------------------------

// A mapping named like the plugin's reply block, made before the plugin
// starts: smaller than the protocol's 1024 bytes and full of garbage, or
// only reserved, with no page committed.
class ForeignMapping {
 public:
  ForeignMapping(DWORD size, DWORD flags) {
    handle_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | flags, 0, size, "Resumora");
    if (!handle_ || flags) return;
    if (void* view = MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, size)) {
      std::memset(view, 'G', size);  // no terminating byte anywhere
      UnmapViewOfFile(view);
    }
  }
  ~ForeignMapping() {
    if (handle_) CloseHandle(handle_);
  }
  ForeignMapping(const ForeignMapping&) = delete;
  ForeignMapping& operator=(const ForeignMapping&) = delete;
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};

struct MappingCase {
  const char* name;
  DWORD size;
  DWORD flags;
};

class ForeignReplyBlock : public testing::TestWithParam<MappingCase> {};

TEST_P(ForeignReplyBlock, NamesAreReadFromTheBlockOnlyWhateverTheHostClaims) {
  const MappingCase& c = GetParam();
  ForeignMapping mapping(c.size, c.flags);
  ASSERT_TRUE(mapping) << c.name << ": cannot make the mapping (error " << GetLastError() << ")";
  PluginHost host;
  host.SetDesktopCount(3);
  // The host writes nothing and claims far more than the block holds.
  static const LRESULT claims[] = {1025, 5000, 0x7FFFFFFF};
  auto next = std::make_shared<int>(0);
  host.SetHook([next](const Request& r) -> std::optional<LRESULT> {
    if (r.IsRecord() && r.code == CD_GETDESKTOPNAME) return claims[(*next)++ % 3];
    return std::nullopt;
  });
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << Describe(host.Requests());
  Load(host, plugin);

  EXPECT_TRUE(Send(plugin.connector, NTF_CONFIGURE, 0, 0)) << c.name;
  EXPECT_EQ(CountOf(host.Requests(), IsRecord(CD_GETDESKTOPNAME)), 3u) << Describe(host.Requests());
  ASSERT_TRUE(plugin.process.Running()) << c.name << ": the plugin ended reading the names";
  // Each name holds bytes of the block and nothing else.
  HWND list = FindWindowExA(plugin.form, nullptr, "ComboBox", nullptr);
  ASSERT_TRUE(list);
  const auto count = Send(list, CB_GETCOUNT, 0, 0);
  ASSERT_EQ(count, std::optional<LRESULT>(4)) << c.name;
  for (LRESULT i = 1; i < 4; ++i) {
    const auto length = Send(list, CB_GETLBTEXTLEN, i, 0);
    ASSERT_TRUE(length);
    EXPECT_LE(*length, LRESULT(c.flags ? 0 : c.size)) << c.name << ": entry " << i;
    // Room beyond the length: Wine converts the text between ANSI and UTF-16 on the way.
    std::string text(4096 + static_cast<std::size_t>(*length), '\0');
    Send(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    EXPECT_EQ(text.find_first_not_of('G'), std::string::npos) << c.name << ": entry " << i << " is " << text;
  }
  ShutDownCleanly(host, plugin);
}

INSTANTIATE_TEST_SUITE_P(HostFaults, ForeignReplyBlock,
                         testing::Values(MappingCase{"Small100", 100, 0}, MappingCase{"Small1", 1, 0},
                                         MappingCase{"Small1023", 1023, 0},
                                         MappingCase{"ReservedOnly", 1024, SEC_RESERVE}),
                         [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// ---- Another program writes into the plugin's windows ------------------------------

// Any program on the desktop can set the user data of any window, with one
// SetWindowLongPtrA each: this test is such a program. It writes the same
// value into every window of the plugin, or swaps the values that it reads
// from the form and the application window.
struct OverwriteCase {
  const char* name;
  bool swapFormAndApp;
  LONG_PTR value;         // when not swapping
  bool endByTaskManager;  // else by the host's shutdown
};

class ForeignUserData : public testing::TestWithParam<OverwriteCase> {};

TEST_P(ForeignUserData, ThePluginStillAnswersShowsItsDialogSwitchesAndEndsCleanly) {
  const OverwriteCase& c = GetParam();
  PluginHost host;
  StartedPlugin plugin = StartPlugin(host);
  ASSERT_TRUE(plugin.connector) << Describe(host.Requests());
  ASSERT_TRUE(plugin.form && plugin.app);
  Load(host, plugin);

  const LONG_PTR formBefore = GetWindowLongPtrA(plugin.form, GWLP_USERDATA);
  const LONG_PTR appBefore = GetWindowLongPtrA(plugin.app, GWLP_USERDATA);
  const auto written = OverwriteUserData(plugin.process.Id(), [&](HWND window) {
    if (!c.swapFormAndApp) return c.value;
    if (window == plugin.form) return appBefore;
    if (window == plugin.app) return formBefore;
    return GetWindowLongPtrA(window, GWLP_USERDATA);
  });
  const Target windows[] = {{plugin.form, "form"},
                            {plugin.app, "application window"},
                            {plugin.connector, "connector's window"}};
  for (const Target& t : windows)
    ASSERT_NE(std::find(written.begin(), written.end(), t.hWnd), written.end())
        << c.name << ": the user data of the " << t.name << " could not be written from outside";

  for (const Target& t : windows)
    EXPECT_TRUE(Send(t.hWnd, WM_NULL, 0, 0)) << c.name << ": the " << t.name << " does not answer";
  EXPECT_EQ(Send(plugin.form, WM_QUERYENDSESSION, 0, 0), std::optional<LRESULT>(TRUE))
      << c.name << ": the form no longer lets the session end";
  ASSERT_TRUE(plugin.process.Running()) << c.name;

  // The dialog opens with the host's four desktops and closes by hand to hidden.
  EXPECT_TRUE(Send(plugin.connector, NTF_CONFIGURE, 0, 0)) << c.name;
  EXPECT_TRUE(IsWindowVisible(plugin.form)) << c.name << ": Configure shows no dialog";
  HWND list = FindWindowExA(plugin.form, nullptr, "ComboBox", nullptr);
  EXPECT_EQ(list ? Send(list, CB_GETCOUNT, 0, 0) : std::nullopt, std::optional<LRESULT>(5)) << c.name;
  Send(plugin.form, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(plugin.form)) << c.name << ": closing the dialog by hand destroyed the form";
  EXPECT_FALSE(IsWindowVisible(plugin.form)) << c.name << ": closing the dialog by hand does not hide it";

  host.ClearRequests();
  EXPECT_EQ(Send(plugin.form, WM_WTSSESSION_CHANGE_, WTS_SESSION_UNLOCK_, 0), std::optional<LRESULT>(0));
  std::this_thread::sleep_for(200ms);
  const auto switches = SwitchesOf(host.Requests());
  ASSERT_EQ(switches.size(), 1u) << c.name << ": an unlock switches once:" << Describe(host.Requests());
  EXPECT_EQ(switches[0].lParam, 3);

  if (!c.endByTaskManager) return ShutDownCleanly(host, plugin);
  Send(plugin.app, WM_CLOSE, 0, 0);
  ASSERT_TRUE(plugin.process.WaitExit(10s)) << c.name << ": the Task Manager's close does not end the plugin";
  EXPECT_EQ(plugin.process.ExitCode(), 0u) << c.name;
  EXPECT_EQ(CountOf(host.Requests(), IsMessage(MSG_DISCONNECT)), 1u) << c.name << ":" << Describe(host.Requests());
}

INSTANTIATE_TEST_SUITE_P(OtherPrograms, ForeignUserData,
                         testing::Values(OverwriteCase{"Zero", false, 0, false},
                                         OverwriteCase{"Garbage", false, 0x12345678, true},
                                         OverwriteCase{"NullPage", false, 0x10, false},
                                         OverwriteCase{"AllOnes", false, -1, true},
                                         OverwriteCase{"FormAndAppSwapped", true, 0, true}),
                         [](const testing::TestParamInfo<OverwriteCase>& info) { return info.param.name; });

// ---- Two copies, one host -----------------------------------------------------------

// A second Resumora in the session (a user starts the file while the host
// runs it) waits for the first to end, then ends without registering (exit
// code 10, AnotherCopyRuns in plugin/ExitCodes.h): an unlock switches once,
// under the first one's number.
TEST(HostFaults, ASecondCopyAgainstOneHostEndsUnregisteredAndTheFirstSwitchesAlone) {
  PluginHost host;
  StartedPlugin first = StartPlugin(host);
  ASSERT_TRUE(first.connector) << Describe(host.Requests());
  ASSERT_EQ(first.number, 1);
  Load(host, first);

  StartedPlugin second = StartPlugin(host);
  EXPECT_FALSE(second.connector) << "a second copy registered:" << Describe(host.Requests());
  ASSERT_TRUE(second.process.WaitExit(10s)) << "the second copy stays";
  EXPECT_EQ(second.process.ExitCode(), 10u);
  EXPECT_EQ(host.PluginCount(), 1);
  EXPECT_TRUE(first.process.Running());
  ExpectUnlockSwitchesAndShutdownEnds(host, first, 3);
}

}  // namespace
