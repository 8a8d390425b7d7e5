/*
 * Drives a real plugin process from a test: it starts the process, plays the host that the plugin
 * connects to, and sends messages to the plugin's windows. StartPlugin ties these together,
 * launching the child and then waiting until PluginHost has numbered its connector and seen its
 * shared memory record. Host state is shared between the test and the answer callback, so mutex_
 * guards the connectors, the set answers and the hook. A PluginHost must exist before StartPlugin
 * is called, and waiting is done by polling with a time limit.
 */
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"

namespace harness {
namespace {

constexpr char kHostMarker[] = "--test-host=";

// A function-local static is made on first use, so it does not depend on the initialisation order
// of other files.
std::vector<std::string>& ArgumentStorage() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

// Skips the program name, so index 0 is the first real argument. "/build/a.exe" is stored as
// "Z:\build\a.exe"; an argument without a leading slash is kept as it stands. A second call
// appends to the list.
void SetArguments(int argc, char** argv) {
  auto& arguments = ArgumentStorage();
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    // CTest hands over the build's Linux paths; Wine sees the Linux root as Z:.
    if (!path.empty() && path[0] == '/') {
      for (auto& c : path) c = c == '/' ? '\\' : c;
      path = "Z:" + path;
    }
    arguments.push_back(std::move(path));
  }
}

const std::string& Argument(std::size_t index) {
  // A missing argument still needs an object that outlives the call, because the result is a
  // reference.
  static const std::string none;
  const auto& arguments = ArgumentStorage();
  return index < arguments.size() ? arguments[index] : none;
}

// ---- ChildProcess ----------------------------------------------------------

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  // Without this check, a self-move would end the object's own child.
  if (this != &other) {
    Terminate();
    if (process_) CloseHandle(process_);
    process_ = std::exchange(other.process_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

// A child never outlives its owner, even when an assertion leaves the test early. A moved-from
// object holds null and does nothing here.
ChildProcess::~ChildProcess() {
  Terminate();
  if (process_) CloseHandle(process_);
}

// Returns an empty object when the process cannot be created. On success the returned object owns
// the process handle; the thread handle has no use here and is closed at once. The path is quoted
// so that one with spaces stays a single argument.
ChildProcess ChildProcess::Start(const std::string& path, const std::string& arguments) {
  std::string commandLine = "\"" + path + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Nothing inherited: a plugin must not hold the test's output open.
  if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return {};
  CloseHandle(info.hThread);
  return ChildProcess(info.hProcess, info.dwProcessId);
}

// A wait of zero only asks for the state: a process handle is signalled once the process has
// ended, so a timeout means it still runs.
bool ChildProcess::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

bool ChildProcess::WaitExit(std::chrono::milliseconds timeout) const {
  return process_ && WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
  // Also the result when there is no process, so wait for the end before reading a code.
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

void ChildProcess::Terminate() {
  if (Running()) {
    TerminateProcess(process_, 99);
    // TerminateProcess only starts the ending, so this waits up to five seconds for it to finish.
    WaitForSingleObject(process_, 5000);
  }
}

// ---- Windows and messages --------------------------------------------------

namespace {

struct WindowSearch {
  DWORD pid;
  const char* title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam) {
  auto& search = *reinterpret_cast<WindowSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(hWnd, &owner);
  if (owner != search.pid) return TRUE;
  char text[256] = {};
  // GetWindowText on another process's window asks no window procedure.
  GetWindowTextA(hWnd, text, sizeof text);
  // The whole title must match: a search for "Resumora" passes over "Resumora - Zelmik", which
  // lets StartPlugin tell the two windows apart.
  if (std::string(text) != search.title) return TRUE;
  search.found = hWnd;
  // FALSE stops the enumeration, so the first match wins.
  return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD pid, const char* title) {
  WindowSearch search{pid, title, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitProcessWindow(DWORD pid, const char* title, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Looks once before it checks the clock, so even a zero timeout finds a window that is already
  // there.
  do {
    if (HWND found = FindProcessWindow(pid, title)) return found;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return nullptr;
}

namespace {

struct ProcessWindows {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam) {
  auto& search = *reinterpret_cast<ProcessWindows*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(hWnd, &owner);
  if (owner == search.pid) search.found.push_back(hWnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOfProcess(DWORD pid) {
  ProcessWindows search{pid, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  // A copy, because CollectWindow appends children to search.found, which could move the vector's
  // storage under the loop.
  const std::vector<HWND> topLevel = search.found;
  for (HWND window : topLevel) EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&search));
  // Message-only windows (the connector's) are not enumerated with the others.
  for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
       window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr))
    CollectWindow(window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> OverwriteUserData(DWORD pid, const std::function<LONG_PTR(HWND)>& value) {
  std::vector<HWND> written;
  for (HWND window : WindowsOfProcess(pid)) {
    const LONG_PTR v = value(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, v);
    // Reads the value back, since SetWindowLongPtr returns the previous value and its 0 is
    // ambiguous. A window that does not show the new value is left out, and callers look for their
    // windows in the list.
    if (GetWindowLongPtrA(window, GWLP_USERDATA) == v) written.push_back(window);
  }
  return written;
}

// An empty result means the send failed or timed out, which keeps it apart from a genuine answer
// of 0. GetLastError tells a timeout from other failures.
std::optional<LRESULT> Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam,
                            std::chrono::milliseconds timeout) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(target, message, wParam, lParam, SMTO_NORMAL, static_cast<UINT>(timeout.count()), &answer))
    return std::nullopt;
  return static_cast<LRESULT>(answer);
}

// The record and payload need to live only for this call, because WM_COPYDATA is sent and not
// posted. An empty payload goes out as a null pointer with size 0.
std::optional<LRESULT> SendRecord(HWND target, HWND sender, ULONG_PTR code, const std::vector<std::uint8_t>& payload,
                                  std::chrono::milliseconds timeout) {
  COPYDATASTRUCT record{};
  record.dwData = code;
  record.cbData = static_cast<DWORD>(payload.size());
  record.lpData = payload.empty() ? nullptr : const_cast<std::uint8_t*>(payload.data());
  return Send(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&record), timeout);
}

std::string HostMarker() {
  // Our Linux process id: Windows process ids start over in every Wine
  // session, and /proc shows the processes of all of them.
  static const std::string marker = [] {
    const int pid = linuxproc::OwnPid();
    // Falls back to the Windows process id when no positive Linux one is found. For process 4711
    // the marker is "--test-host=4711", and it stays the same for the whole run, so StartPlugin
    // and LinuxPidOfPlugin agree on it.
    return kHostMarker + std::to_string(pid > 0 ? pid : static_cast<int>(GetCurrentProcessId()));
  }();
  return marker;
}

int LinuxPidOfPlugin() {
  const std::vector<int> pids = linuxproc::PidsWithMarker(HostMarker());
  // 0 means that no process carries the marker; with several plugins, this takes the first one
  // listed.
  return pids.empty() ? 0 : pids.front();
}

std::size_t AnonymousBytes(int linuxPid) { return static_cast<std::size_t>(linuxproc::RssAnonKiB(linuxPid)) * 1024; }

// ---- PluginHost ------------------------------------------------------------

PluginHost::PluginHost() {
  thread_.Host().SetAnswer([this](const Request& request) { return Answer(request); });
}

// The installed callback captures this object, so it is removed before the members it uses go
// away.
PluginHost::~PluginHost() { thread_.Host().SetAnswer(nullptr); }

void PluginHost::DestroyHostWindow() {
  HWND window = Window();
  // Windows lets only the thread that created a window destroy it, hence the detour through Run.
  thread_.Run([window] { DestroyWindow(window); });
}

HWND PluginHost::Connector(int plugin) {
  std::lock_guard lock(mutex_);
  const auto found = connectors_.find(plugin);
  return found == connectors_.end() ? nullptr : found->second;
}

int PluginHost::PluginCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(connectors_.size());
}

void PluginHost::SetUnlockDesktop(std::int32_t value) {
  std::lock_guard lock(mutex_);
  unlockDesktop_ = value;
}

void PluginHost::SetDesktopCount(LRESULT value) {
  std::lock_guard lock(mutex_);
  desktopCount_ = value;
}

void PluginHost::SetHook(Hook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Counts the requests recorded so far, including those from before the call; clear them first to
// wait for new ones only.
bool PluginHost::WaitFor(const std::function<bool(const Request&)>& match, std::chrono::milliseconds timeout,
                         std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    if (CountOf(Requests(), match) >= count) return true;
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

LRESULT PluginHost::Answer(const Request& request) {
  Hook hook;
  std::int32_t unlockDesktop;
  LRESULT desktopCount;
  {
    // Copies the state and releases the lock before the hook runs or a record is sent. The code
    // below takes mutex_ again, directly or through Connector, and so may a hook.
    std::lock_guard lock(mutex_);
    hook = hook_;
    unlockDesktop = unlockDesktop_;
    desktopCount = desktopCount_;
  }
  // A hook that returns no value leaves the request to the standard answers below.
  if (hook)
    if (const auto answer = hook(request)) return *answer;

  if (request.IsRecord()) {
    if (request.code == zelmik::CD_CONNECT) {
      std::lock_guard lock(mutex_);
      // Numbers follow the order of connection from 1, and the number is the plugin's answer to
      // its connect record.
      const int number = static_cast<int>(connectors_.size()) + 1;
      connectors_[number] = reinterpret_cast<HWND>(request.wParam);
      return number;
    }
    if (request.code == zelmik::CD_GETDESKTOPNAME && request.payload.size() >= 8) {
      const auto desktop = zelmik::wire::ReadInt32(request.payload.data());
      return testing_support::FakeHost::WriteReply("Resumora", "Desktop " + std::to_string(desktop));
    }
    return 0;
  }
  switch (request.message) {
    case zelmik::MSG_LOADSETTINGS: {
      // The stored value follows while the plugin still waits for this answer.
      if (HWND connector = Connector(static_cast<int>(request.wParam)))
        SendRecord(connector, Window(), zelmik::CD_OPTIONVALUE,
                   zelmik::wire::IntegerOptionValueRecord(1, unlockDesktop));
      return 0;
    }
    case zelmik::MSG_GETDESKTOPCOUNT: return desktopCount;
    default: return 0;
  }
}

// ---- Requests ---------------------------------------------------------------

std::function<bool(const Request&)> IsMessage(UINT message) {
  return [message](const Request& r) { return !r.IsRecord() && r.message == message; };
}

std::function<bool(const Request&)> IsRecord(ULONG_PTR code) {
  return [code](const Request& r) { return r.IsRecord() && r.code == code; };
}

std::size_t CountOf(const std::vector<Request>& requests, const std::function<bool(const Request&)>& match) {
  std::size_t n = 0;
  for (const auto& r : requests) n += match(r) ? 1 : 0;
  return n;
}

std::string Describe(const std::vector<Request>& requests) {
  std::ostringstream out;
  // Each entry starts with a space, so the text can follow a colon directly. The stream goes back
  // to decimal after each message, or later payload sizes would print in hexadecimal.
  for (const auto& r : requests) {
    if (r.IsRecord()) out << " " << r.Name() << "(" << r.payload.size() << " bytes)";
    else out << " " << r.Name() << "(0x" << std::hex << r.wParam << ",0x" << r.lParam << std::dec << ")";
  }
  return out.str();
}

// Ends the plugin, so it belongs last in a test. A failed ASSERT leaves only this function, not
// the test that called it.
void ExpectUnlockSwitchesAndShutdownEnds(PluginHost& host, StartedPlugin& plugin, std::int32_t desktop) {
  constexpr UINT kSessionChange = 0x2B1;  // WM_WTSSESSION_CHANGE
  constexpr WPARAM kSessionUnlock = 8;    // WTS_SESSION_UNLOCK
  host.ClearRequests();
  EXPECT_EQ(Send(plugin.form, kSessionChange, kSessionUnlock, 0), std::optional<LRESULT>(0));
  std::this_thread::sleep_for(300ms);  // a second, stray request would show by now
  const auto unlock = host.Requests();
  // Checks the whole list, so an unrelated request after the unlock fails the test too.
  ASSERT_EQ(unlock.size(), 1u) << "an unlock switches once:" << Describe(unlock);
  EXPECT_TRUE(IsMessage(zelmik::MSG_SWITCHDESKTOP)(unlock[0])) << Describe(unlock);
  // The plugin's number travels in the high word: plugin 1 gives 0x10000.
  EXPECT_EQ(unlock[0].wParam, static_cast<WPARAM>(plugin.number) << 16);
  EXPECT_EQ(unlock[0].lParam, desktop);

  host.ClearRequests();
  Send(plugin.connector, zelmik::NTF_SHUTDOWN, 0, 0);
  ASSERT_TRUE(plugin.process.WaitExit(10s)) << "the plugin did not end on shutdown";
  EXPECT_EQ(plugin.process.ExitCode(), 0u);
  EXPECT_EQ(CountOf(host.Requests(), IsMessage(zelmik::MSG_DISCONNECT)), 1u) << Describe(host.Requests());
}

// May return early with fields unset, so callers must check connector, form and app. Start plugins
// one after another: the new one is recognised by the growth of the host's count.
StartedPlugin StartPlugin(PluginHost& host) {
  StartedPlugin plugin;
  const int before = host.PluginCount();
  // The plugin reads no command line; the argument only marks it as ours.
  plugin.process = ChildProcess::Start(PluginPath(), HostMarker());
  if (!plugin.process) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", PluginPath().c_str(), GetLastError());
    return plugin;
  }
  const auto end = std::chrono::steady_clock::now() + 10s;
  // Also stops when the process ends, so a plugin that dies at start does not cost the full ten
  // seconds.
  while (host.PluginCount() == before && std::chrono::steady_clock::now() < end && plugin.process.Running())
    std::this_thread::sleep_for(5ms);
  if (host.PluginCount() == before) return plugin;
  plugin.number = before + 1;
  // Connected once the reply block is announced; then let it finish loading.
  host.WaitFor(
      [&](const Request& r) {
        // The sender is compared as well, so that another plugin's record does not count for this
        // one.
        return r.IsRecord() && r.code == zelmik::CD_SHAREDMEMORY &&
               r.wParam == reinterpret_cast<WPARAM>(host.Connector(plugin.number));
      },
      5s);
  WaitForInputIdle(plugin.process.Handle(), 5000);
  plugin.form = WaitProcessWindow(plugin.process.Id(), "Resumora - Zelmik");
  plugin.app = WaitProcessWindow(plugin.process.Id(), "Resumora");
  plugin.connector = host.Connector(plugin.number);
  return plugin;
}

}  // namespace harness
