// The simulated host's main-menu window. It owns the host's state and hands
// each message to the part that deals with it: the plugins' requests to the
// request server, the script's commands to the command runner. Everything
// here runs on the thread that created the window; the script thread hands
// its commands over with RunCommand.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HostCommandRunner.h"
#include "HostState.h"
#include "Launcher.h"
#include "Notifier.h"
#include "Options.h"
#include "RequestServer.h"
#include "Script.h"
#include "Transcript.h"

namespace hostsim {

class HostWindow {
 public:
  HostWindow(const Options& options, Transcript& transcript, Launcher& launcher);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return hWnd_; }

  // From the script thread: runs the command on the window thread and waits
  // up to `limitMs`. Nullopt when it did not finish in time; otherwise
  // whether the command succeeded.
  std::optional<bool> RunCommand(const Command& command, DWORD limitMs);
  // From the script thread: changes the host's test hooks on the window
  // thread, as RunCommand. `change` may run after a time-out: it must own
  // what it uses.
  std::optional<bool> WithTestHooks(std::function<void(TestHooks&)> change, DWORD limitMs);
  // From any thread: waits up to `limitMs` for a plugin to be connected
  // (plugin `number`, or any), for as long as `worthWaiting()` holds.
  bool WaitForPlugin(std::optional<std::int32_t> number, DWORD limitMs, const std::function<bool()>& worthWaiting) {
    return state_.plugins.WaitForConnected(number, std::chrono::milliseconds(limitMs), worthWaiting);
  }
  bool HasPlugin(std::optional<std::int32_t> number) {
    return WaitForPlugin(number, 0, [] { return false; });
  }
  // From any thread: every request that has reached the host, typed.
  RequestLog& Requests() { return state_.requests; }
  // From any thread: destroys the window, which ends the message loop.
  void Close();

 private:
  struct Work;
  // The window's own messages, above every request number.
  static constexpr UINT kRunCommand = WM_APP + 1;  // lParam: a ticket of handed_
  static constexpr UINT kClose = WM_APP + 3;       // acted on only after Close
  static_assert(RequestServer::kDeliverOptions != kRunCommand && RequestServer::kDeliverOptions != kClose);

  std::optional<bool> RunOnWindowThread(std::function<bool()> job, DWORD limitMs);
  // The job of `ticket`, removed from the table; null when there is none.
  std::shared_ptr<Work> TakeHanded(std::uint32_t ticket);
  // Destroys the window; the one way it goes.
  void DestroyOwnWindow();
  // Every message of the window, from the shared procedure (zelmik/internal/WindowTable.h).
  LRESULT OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Serves one request with `serve` and keeps its typed record in the host's
  // request log (message, record code, the plugin, whether it was accepted).
  template <typename Serve>
  LRESULT Logged(UINT message, std::uint32_t code, WPARAM wParam, LPARAM lParam, Serve serve);
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  Transcript& transcript_;
  Launcher& launcher_;
  HWND hWnd_ = nullptr;
  bool destroying_ = false;           // inside DestroyOwnWindow's DestroyWindow
  std::atomic<bool> closing_{false};  // Close was called
  // Jobs handed from the script thread, by ticket, until the window thread takes them.
  std::mutex handedMutex_;
  std::uint32_t lastTicket_ = 0;
  std::map<std::uint32_t, std::shared_ptr<Work>> handed_;
  std::string className_;
  HostState state_;
  Notifier notifier_;
  RequestServer server_;
  HostCommandRunner commands_;
};

}  // namespace hostsim
