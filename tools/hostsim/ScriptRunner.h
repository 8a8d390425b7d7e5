// Runs the script on a thread of its own: host commands are handed to the
// window thread, which keeps serving the plugin's requests, while waits and
// expectations are checked here against the transcript.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "HostWindow.h"
#include "Launcher.h"
#include "Options.h"
#include "Script.h"
#include "Transcript.h"

namespace hostsim {

class ScriptRunner : private ScriptCommands {
 public:
  // `commands`: a script file, parsed beforehand. Nullopt: read standard input.
  ScriptRunner(const Options& options, Transcript& transcript, Launcher& launcher, HostWindow& host,
               std::optional<std::vector<Command>> commands);

  // Runs to the end, to `quit` or to the first failure; 0 when every
  // expectation was met, 1 otherwise.
  int Run();

 private:
  Outcome RunOne(const Command& command);
  // Once for each registration that has arrived: until it is served and,
  // when accepted, the plugin has announced its reply block, each within the
  // time limit.
  void WaitForAnnouncement();
  std::chrono::milliseconds Limit(const Command& command) const;
  // "line N: TEXT", for failure reports.
  static std::string Where(const Command& command);
  Outcome Fail(const std::string& why);
  // ": WHAT within N ms", or, when the wait stopped at a plugin's early end,
  // ": WHAT can come: " and that line.
  std::string NothingCame(const std::string& what, const Command& command) const;

  Outcome Start(const Command& command) override;
  Outcome WaitExit(const Command& command) override;
  Outcome WaitFor(const Command& command) override;
  Outcome Expect(const Command& command) override;
  Outcome ExpectNone(const Command& command) override;
  Outcome Sleep(const Command& command) override;
  Outcome Echo(const Command& command) override;
  Outcome Quit(const Command& command) override;

  const Options& options_;
  Transcript& transcript_;
  Launcher& launcher_;
  HostWindow& host_;
  std::optional<std::vector<Command>> commands_;
  Transcript::Cursor cursor_;
  bool failed_ = false;
  std::size_t announcementsFrom_ = 0;  // the request log's index past the last registration waited for
};

}  // namespace hostsim
