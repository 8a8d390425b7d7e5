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

class ScriptRunner {
 public:
  // `commands`: a script file, parsed beforehand. Nullopt: read standard input.
  ScriptRunner(const Options& options, Transcript& transcript, Launcher& launcher, HostWindow& host,
               std::optional<std::vector<Command>> commands);

  // Runs to the end, to `quit` or to the first failure; 0 when every
  // expectation was met, 1 otherwise.
  int Run();

 private:
  enum class Outcome { Next, Quit, Failed };
  Outcome RunOne(const Command& command);
  Outcome Expect(const Command& command);
  std::chrono::milliseconds Limit(const Command& command) const;

  const Options& options_;
  Transcript& transcript_;
  Launcher& launcher_;
  HostWindow& host_;
  std::optional<std::vector<Command>> commands_;
  Transcript::Cursor cursor_;
  bool failed_ = false;
};

}  // namespace hostsim
