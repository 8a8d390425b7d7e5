// zelmik-hostsim --check: a fixed battery of host-side checks that every
// plugin of this host should pass. Each check starts the plugin (or goes on
// with the one still running), plays the host at it, and judges what the
// transcript and the plugin's process show. One line per check:
//   PASS  what the host needs, done
//   FAIL  what the host needs, not done
//   WARN  what the host does not need, but a good plugin does
//   SKIP  a check that does not apply to this plugin, and why
// then "N passed, N failed, N warned, N skipped".
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "Launcher.h"
#include "Options.h"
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

  // The plugin instance the checks are working with.
  struct Instance {
    DWORD processId = 0;
    std::int32_t number = 0;
    std::string quotedName;  // as the transcript prints it
    bool replyBlock = false;
  };

  Result Registers();
  Result ReplyBlock();
  Result Notifications();
  Result MalformedRecords();
  Result HostileTextAnswers();
  Result Shutdown();
  Result NestedShutdown();
  Result HostDies();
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
  // After NTF_SHUTDOWN: the process ends within the time limit, and its last
  // request is MSG_DISCONNECT. `since` is where the shutdown began.
  Result EndsWithDisconnect(std::int32_t number, Transcript::Cursor since, const std::string& what);
  void EndInstance();
  TestHooks ReadHooks();
  // Lines of Wine's reports that are new since the last call: faults it
  // swallowed in window procedures.
  std::vector<std::string> NewFaults();

  const Options& options_;
  Transcript& transcript_;
  Launcher& launcher_;
  HostWindow& host_;
  const DWORD limitMs_;
  std::optional<Instance> instance_;
  bool timedOut_ = false;  // the last Send was not answered in time
  bool registered_ = false;
  Instance registeredAs_;  // the first instance, as it registered
  bool announced_ = false;
  std::uint64_t faultLogRead_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace hostsim
