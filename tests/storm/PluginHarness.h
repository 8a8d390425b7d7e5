// What the storm and fault tests need to play the Zelmik host against the
// real plugin process: child processes that cannot outlive the test, a host
// window that speaks the protocol, and lookups of the plugin's windows.
//
// The plugin finds its host by class and title: each test runs in a Wine
// session of its own (scripts/wine-run.sh), where its host is the only one.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "LinuxProc.h"

namespace harness {

using testing_support::Request;
using namespace std::chrono_literals;

// The program arguments after GoogleTest took its flags: the plugin
// executable first, then any helper programs of the test. Linux paths (as
// CTest gives them) are turned into Wine's Z: paths.
void SetArguments(int argc, char** argv);
const std::string& Argument(std::size_t index);
inline const std::string& PluginPath() { return Argument(0); }

// A process this test started. It never outlives its owner: the destructor
// terminates it when it still runs.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(HANDLE process, DWORD id) : process_(process), id_(id) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  static ChildProcess Start(const std::string& path, const std::string& arguments = {});
  explicit operator bool() const { return process_ != nullptr; }
  HANDLE Handle() const { return process_; }
  DWORD Id() const { return id_; }
  bool Running() const;
  // True when it ended within the time.
  bool WaitExit(std::chrono::milliseconds timeout) const;
  DWORD ExitCode() const;
  void Terminate();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// A top-level window of process `pid` with this exact title, or null.
HWND FindProcessWindow(DWORD pid, const char* title);
// Waits until such a window exists.
HWND WaitProcessWindow(DWORD pid, const char* title, std::chrono::milliseconds timeout = 10s);

// Every window of process `pid` that another program can reach: its
// top-level windows with their children, and its message-only windows.
std::vector<HWND> WindowsOfProcess(DWORD pid);
// What a foreign program can do to the plugin with one call per window:
// writes `value(window)` into the GWLP_USERDATA of each window of process
// `pid` and returns the windows that took it (read back from outside).
std::vector<HWND> OverwriteUserData(DWORD pid, const std::function<LONG_PTR(HWND)>& value);

// How long a storm waits for one answer before it calls the plugin hung. A
// limit, not a budget: what an answer takes depends on the machine's load
// (the first Configure builds the dialog, which under heavy load has taken
// more than 2 s), so the storms judge whether the plugin answers, and only a
// plugin that answers nothing for this long is taken for hung.
constexpr std::chrono::milliseconds kHungAfter = 60s;

// SendMessageTimeout with a hang guard: the answer, or nothing when the
// message could not be delivered in time.
std::optional<LRESULT> Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam,
                            std::chrono::milliseconds timeout = 5s);
std::optional<LRESULT> SendRecord(HWND target, HWND sender, ULONG_PTR code, const std::vector<std::uint8_t>& payload,
                                  std::chrono::milliseconds timeout = 5s);

// Wine reports no memory counters of another process, so the plugin's memory
// is read where Linux keeps it: every plugin that StartPlugin starts gets the
// argument --test-host=<our Linux pid>, which Wine shows in the Linux command
// line and which picks out its process under /proc (seen through Wine's drive
// Z:) among those of every Wine session on the machine, whose Windows process
// ids repeat. Meant for one plugin at a time; 0 when none is found.
int LinuxPidOfPlugin();
// utime + stime of /proc/PID/stat, in clock ticks: whether it spins.
using linuxproc::CpuTicks;
// RssAnon of /proc/PID/status in bytes: the heap and other private memory
// actually in use, the measure that a leak makes grow. 0 when unreadable.
std::size_t AnonymousBytes(int linuxPid);

// The host: a FakeHost window on a thread of its own that answers as the
// Zelmik host does. Plugin numbers count from 1; MSG_LOADSETTINGS is
// answered by sending option 1 with `unlockDesktop` to the plugin's connector
// window, nested, while the plugin waits; MSG_GETDESKTOPCOUNT with
// `desktopCount`; CD_GETDESKTOPNAME by writing "Desktop N" into the reply
// block. A test can put a hook in front of all of that.
class PluginHost {
 public:
  using Hook = std::function<std::optional<LRESULT>(const Request&)>;

  PluginHost();
  ~PluginHost();

  HWND Window() { return thread_.Host().Window(); }
  // Destroys the host window, on its own thread, as a host that goes away
  // without a word; the process (this test) stays.
  void DestroyHostWindow();
  std::vector<Request> Requests() { return thread_.Host().Requests(); }
  void ClearRequests() { thread_.Host().ClearRequests(); }

  // The connector window that registered under `plugin` (from 1), or null.
  HWND Connector(int plugin);
  int PluginCount();

  void SetUnlockDesktop(std::int32_t value);
  void SetDesktopCount(LRESULT value);
  // Runs on the host's thread before the default answer; an answer it gives
  // replaces the default one.
  void SetHook(Hook hook);

  // Waits until `count` requests satisfy `match`; returns whether they did.
  bool WaitFor(const std::function<bool(const Request&)>& match, std::chrono::milliseconds timeout = 10s,
               std::size_t count = 1);

 private:
  LRESULT Answer(const Request& request);

  testing_support::HostThread thread_;
  std::mutex mutex_;
  std::map<int, HWND> connectors_;
  std::int32_t unlockDesktop_ = 3;
  LRESULT desktopCount_ = 4;
  Hook hook_;
};

// Request predicates.
std::function<bool(const Request&)> IsMessage(UINT message);
std::function<bool(const Request&)> IsRecord(ULONG_PTR code);
std::size_t CountOf(const std::vector<Request>& requests, const std::function<bool(const Request&)>& match);

// A plain line of what the plugin asked, for failure messages.
std::string Describe(const std::vector<Request>& requests);

// A plugin started against the host and connected; on failure `process`
// may be running but `connector` is null.
struct StartedPlugin {
  ChildProcess process;
  int number = 0;
  HWND connector = nullptr;
  HWND form = nullptr;
  HWND app = nullptr;
};
StartedPlugin StartPlugin(PluginHost& host);
// After whatever went before, the plugin still does its job: one unlock
// sends one switch to `desktop` under its own number, and Shutdown ends the
// process with one MSG_DISCONNECT.
void ExpectUnlockSwitchesAndShutdownEnds(PluginHost& host, StartedPlugin& plugin, std::int32_t desktop);
// The argument that marks a plugin as this test's (see LinuxPidOfPlugin).
std::string HostMarker();

}  // namespace harness
