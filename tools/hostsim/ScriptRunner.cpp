#include "ScriptRunner.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "zelmik/Protocol.h"

namespace hostsim {

ScriptRunner::ScriptRunner(const Options& options, Transcript& transcript, Launcher& launcher, HostWindow& host,
                           std::optional<std::vector<Command>> commands)
    : options_(options), transcript_(transcript), launcher_(launcher), host_(host), commands_(std::move(commands)) {}

std::chrono::milliseconds ScriptRunner::Limit(const Command& command) const {
  return std::chrono::milliseconds(command.timeoutMs.value_or(options_.timeoutMs));
}

int ScriptRunner::Run() {
  if (commands_) {
    // A script stops at its first failure: what follows would build on it.
    for (const auto& command : *commands_) {
      Outcome outcome = RunOne(command);
      if (outcome != Outcome::Next) break;
    }
  } else {
    // Typed commands: a failed one has said why, and the person goes on.
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
      std::optional<Command> command;
      try {
        command = ParseCommand(line, number);
      } catch (const std::invalid_argument& error) {
        transcript_.Failure("line " + std::to_string(number) + ": " + error.what());
        failed_ = true;
        continue;
      }
      if (command && RunOne(*command) == Outcome::Quit) break;
    }
  }
  return failed_ ? 1 : 0;
}

std::string ScriptRunner::Where(const Command& command) {
  return "line " + std::to_string(command.line) + ": " + command.text;
}

Outcome ScriptRunner::Fail(const std::string& why) {
  transcript_.Failure(why);
  failed_ = true;
  return Outcome::Failed;
}

Outcome ScriptRunner::RunOne(const Command& command) {
  const CommandEntry& entry = *command.entry;
  if (entry.script) return (this->*entry.script)(command);
  // As a person types: the plugin just started has not registered yet. Its
  // registration is done when it reads its messages.
  if (entry.forPlugin && !command.hwnd && !host_.HasPlugin(command.plugin) &&
      host_.WaitForPlugin(command.plugin, options_.timeoutMs, [this] { return launcher_.AnyRunning(); }))
    launcher_.WaitUntilIdle(options_.timeoutMs);
  if (entry.forPlugin && !command.hwnd) WaitForAnnouncement();
  // Nothing to wait for: the plugin has ended without registering.
  if (entry.forPlugin && !command.hwnd && !host_.HasPlugin(command.plugin))
    if (auto ended = launcher_.LatestEarlyExit())
      return Fail(Where(command) + ": no plugin: it ended before it registered: " + *ended);
  auto done = host_.RunCommand(command, options_.timeoutMs);
  if (!done) return Fail(Where(command) + ": no answer within " + std::to_string(options_.timeoutMs) + " ms");
  if (!*done) {
    failed_ = true;
    return Outcome::Failed;
  }
  return Outcome::Next;
}

// A plugin announces its reply block right after CD_CONNECT, still inside
// its own registration, and on a busy machine that can take seconds: a
// command sent before it would be handled inside that registration (a
// shutdown would end the registration, and a text request would find no
// block known to the host). WaitUntilIdle cannot tell: a process is idle
// for it once, and may have been before it registered.
void ScriptRunner::WaitForAnnouncement() {
  RequestLog& requests = host_.Requests();
  const auto limit = std::chrono::milliseconds(options_.timeoutMs);
  const auto running = [this] { return launcher_.AnyRunning(); };
  const auto isRegistration = [](const RequestRecord& request) { return request.IsRecord(zelmik::CD_CONNECT); };
  // Each registration once, from its arrival (it may still be being served).
  for (;;) {
    const std::vector<RequestRecord> newer = requests.Since(announcementsFrom_);
    const auto arrived = std::find_if(newer.begin(), newer.end(), isRegistration);
    if (arrived == newer.end()) return;
    std::size_t next = announcementsFrom_ + static_cast<std::size_t>(arrived - newer.begin());
    announcementsFrom_ = next + 1;
    auto registration = requests.WaitFor(next, isRegistration, limit, running);
    if (!registration || !registration->accepted || registration->plugin <= 0) continue;
    requests.WaitFor(
        next,
        [plugin = registration->plugin](const RequestRecord& request) {
          return request.IsRecord(zelmik::CD_SHAREDMEMORY) && request.plugin == plugin;
        },
        limit, running);
  }
}

Outcome ScriptRunner::Quit(const Command&) { return Outcome::Quit; }

Outcome ScriptRunner::Echo(const Command& command) {
  transcript_.Note(command.args.empty() ? std::string() : command.args[0]);
  return Outcome::Next;
}

Outcome ScriptRunner::Sleep(const Command& command) {
  std::this_thread::sleep_for(std::chrono::milliseconds(*ParseInteger(command.args[0])));
  return Outcome::Next;
}

Outcome ScriptRunner::Start(const Command& command) {
  std::vector<std::string> args(command.args.begin() + 1, command.args.end());
  if (launcher_.Start(command.args[0], args)) return Outcome::Next;
  failed_ = true;
  return Outcome::Failed;
}

Outcome ScriptRunner::WaitExit(const Command& command) {
  DWORD limit = command.args.empty() ? options_.timeoutMs : static_cast<DWORD>(*ParseInteger(command.args[0]));
  if (launcher_.WaitExit(limit)) return Outcome::Next;
  return Fail(Where(command) + ": the plugin process has not exited");
}

std::string ScriptRunner::NothingCame(const std::string& what, const Command& command) const {
  if (!cursor_.stoppedAt.empty()) return ": " + what + " can come: " + cursor_.stoppedAt;
  return ": " + what + " within " + std::to_string(Limit(command).count()) + " ms";
}

Outcome ScriptRunner::WaitFor(const Command& command) {
  if (transcript_.WaitFor(command.pattern, Limit(command), cursor_)) return Outcome::Next;
  return Fail(Where(command) + NothingCame("no such line", command));
}

Outcome ScriptRunner::Expect(const Command& command) {
  auto next = transcript_.NextReceived(Limit(command), cursor_);
  if (next && MatchesPattern(command.pattern, *next)) return Outcome::Next;
  return Fail(Where(command) + (next ? ": the next request was: " + *next : NothingCame("no request", command)));
}

Outcome ScriptRunner::ExpectNone(const Command& command) {
  auto found = transcript_.FindWithin(command.pattern, Limit(command), cursor_);
  if (!found) return Outcome::Next;
  return Fail(Where(command) + ": got: " + *found);
}

}  // namespace hostsim
