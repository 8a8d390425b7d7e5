// zelmik-hostsim --check: a fixed battery of host-side checks that every
// plugin of this host should pass. Each check starts the plugin (or goes on
// with the one still running), plays the host at it, and judges what the
// host's typed request log and the plugin's process show; the last checks
// judge the whole run. One line per check:
//   PASS  what the host needs, done
//   FAIL  what the host needs, not done
//   WARN  what the host does not need, but a good plugin does
//   SKIP  a check that does not apply to this plugin, and why
// then "N passed, N failed, N warned, N skipped".
//
// Nothing the plugin sends is interpreted beyond what the host itself makes
// of it: its name and texts are only quoted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "Launcher.h"
#include "Options.h"
#include "RequestLog.h"
#include "Transcript.h"

namespace hostsim {

class Checker {
 public:
  Checker(const Options& options, Transcript& transcript, Launcher& launcher, HostWindow& host);

  // Runs every check and prints its line; 0 when none failed (and, with
  // --strict, none warned), 1 otherwise.
  int Run();

 private:
  enum class Status { Pass, Fail, Warn, Skip };
  struct Result {
    Status status;
    std::string reason;
  };
  struct Check {
    const char* name;
    Result (Checker::*run)();
    bool needsPlugin;  // skipped when the plugin never registered
  };
  static const Check kChecks[];

  // The plugin instance the checks are working with, as the host took its
  // registration.
  struct Instance {
    DWORD processId = 0;
    std::int32_t number = 0;
    std::string name;                           // the bytes it registered under
    HWND window = nullptr;                      // where the host's notifications go
    std::size_t firstRequest = 0;               // its requests in the host's log start here
    std::optional<RequestRecord> announcement;  // its CD_SHAREDMEMORY, accepted or not
  };

  Result Registers();
  Result ReplyBlock();
  Result Notifications();
  Result MalformedRecords();
  Result HostileTextAnswers();
  Result Shutdown();
  Result NestedShutdown();
  Result HostDies();
  Result DesktopNumbers();
  Result NothingAfterDisconnect();
  Result OptionTypes();
  Result NamesInCodePage();
  Result PromptAnswers();
  Result NoDiagnostics();
  Result NoWindowFaults();

  // Starts the plugin and waits for its registration; the instance, or
  // nullopt with `why` set.
  std::optional<Instance> StartAndRegister(std::string& why);
  // The instance, started and loaded if none is running; false with `why`.
  bool EnsureLoaded(std::string& why);
  // A host command for the instance ("load", "record 1907 01"), within the
  // time limit. False with `why` when it failed or was not answered in time;
  // a plugin that does not answer is ended, so that the host can go on
  // (and timedOut_ says so).
  bool Send(const std::string& command, std::string& why);
  // False with `why` when the instance's process has ended.
  bool StillRunning(std::string& why);
  // After an NTF_SHUTDOWN: the process ends within the time limit, having
  // sent MSG_DISCONNECT under `number`. `since`: the host's log when the
  // shutdown began.
  Result EndsWithDisconnect(std::int32_t number, std::size_t since, const std::string& what);
  // Ends the instance's process if it still runs, and lets it go.
  void EndInstance();
  // Lets the instance go once its process has ended: what it sent after its
  // own MSG_DISCONNECT is noted for nothing-after-disconnect.
  void Forget();
  TestHooks ReadHooks();

  // Brings the fault log up to date: one round trip to the plugin, so that
  // whatever Wine reported while it handled the host's messages has been
  // written, then a mark of the checker's own on the same standard error,
  // and the log read up to that mark. New faults and diagnostics are kept.
  void CatchUpWithFaultLog();
  // The lines of the fault log after what has been read, up to the mark.
  void ReadFaultLog(const std::string& mark);

  const Options& options_;
  Transcript& transcript_;
  Launcher& launcher_;
  HostWindow& host_;
  RequestLog& requests_;
  const DWORD limitMs_;
  std::optional<Instance> instance_;
  bool timedOut_ = false;  // the last Send was not answered in time
  bool registered_ = false;
  std::optional<bool> announces_;  // whether the first instance announced its reply block
  Instance registeredAs_;          // the first instance, as it registered
  std::string marker_;             // the start of this run's marks in the fault log
  unsigned marks_ = 0;
  bool marksArrive_ = true;  // false once a mark failed to show up in the fault log
  std::uint64_t faultLogRead_ = 0;
  std::vector<std::string> newFaults_;        // read, not yet blamed on a check
  std::vector<std::string> faults_;           // Wine's reports of swallowed faults
  std::vector<std::string> diagnostics_;      // the connector's "Zelmik: " reports
  std::vector<std::string> afterDisconnect_;  // requests sent after the plugin's own MSG_DISCONNECT
  std::vector<std::string> reregistered_;     // registrations after NTF_SHUTDOWN or its own MSG_DISCONNECT
};

}  // namespace hostsim
