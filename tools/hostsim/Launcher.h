// Starts plugin processes, as the host loads a plugin, and keeps their
// handles so that the script can wait for them to end. Used from both the
// script thread and the window thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zelmik/Handles.h"
#include "Transcript.h"

namespace hostsim {

class Launcher {
 public:
  explicit Launcher(Transcript& transcript);
  // Stops watching the processes; waits for a report still being written.
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Processes started from now on open their windows on this desktop ("" for the caller's own).
  void SetDesktop(const std::string& desktop) { desktop_ = desktop; }

  // Processes started from now on get this show state (SW_...) through their
  // STARTUPINFO, as a launcher's "minimized" or "hidden" does; nullopt: none.
  void SetShowState(std::optional<unsigned short> showWindow) { showWindow_ = showWindow; }

  // Starts PATH with ARGS; a POSIX path (under Wine) is turned into a DOS one.
  // Returns the process ID, or nullopt after printing why it failed.
  std::optional<DWORD> Start(const std::string& path, const std::vector<std::string>& args);
  // Waits for the most recently started process; prints its exit code.
  // False when it still runs after `limitMs`, or when none was started.
  bool WaitExit(DWORD limitMs);
  // The exit code of the most recently started process; nullopt while it
  // runs or when none was started.
  std::optional<DWORD> LatestExitCode() const;
  // The ID of the most recently started process, 0 when none.
  DWORD LatestProcessId() const;
  // Waits up to `limitMs` until the most recently started process waits for
  // input: it has done starting up and reads its messages.
  void WaitUntilIdle(DWORD limitMs);
  // True while a started process still runs.
  bool AnyRunning() const;
  // The host has told the plugin of this process to end.
  void ExpectExit(DWORD processId);
  // Ends every started process that still runs, saying so in the transcript;
  // one that has been told to end gets up to `graceMs` to do so by itself.
  void EndRunning(DWORD graceMs);

  // The process that owns `window` has asked to register (CD_CONNECT). A
  // started process that ends before it has, other than by EndRunning, is
  // reported at once, on an Ended line of the transcript: its exit code in
  // words and, for a DLL that was not found, which one.
  void AskedToRegister(HWND window);
  // How many started processes ended before they asked to register.
  std::size_t EarlyExits() const;
  // How the most recently started process ended, when it ended so:
  // "exit code 0xC0000135 (a DLL was not found: \"x.dll\")".
  std::optional<std::string> LatestEarlyExit() const;

 private:
  struct Process {
    Launcher* launcher = nullptr;
    zelmik::UniqueHandle handle;
    DWORD id = 0;
    std::string path;
    bool exitReported = false;
    bool toldToEnd = false;
    bool askedToRegister = false;
    bool endedByUs = false;
    std::optional<std::string> earlyExit;  // how it ended, when it ended before it asked to register
    HANDLE watch = nullptr;                // RegisterWaitForSingleObject's, until the destructor
  };
  // On a thread of the system's pool, once the process has ended.
  static void CALLBACK OnProcessEnded(void* context, BOOLEAN timedOut);

  Transcript& transcript_;
  std::string desktop_;
  std::optional<unsigned short> showWindow_;
  mutable std::mutex mutex_;
  std::deque<Process> processes_;  // a deque: each watch keeps the address of its process
};

}  // namespace hostsim
