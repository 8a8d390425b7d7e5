// zelmik-hostsim: plays the Zelmik host from the host's side, so that a
// plugin can be run, watched and tested without the real desktop manager.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <stdexcept>
#include <thread>

#include "Checker.h"
#include "HostWindow.h"
#include "Launcher.h"
#include "Options.h"
#include "Paths.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "Transcript.h"

namespace {

using namespace hostsim;

class DesktopOwner {
 public:
  explicit DesktopOwner(std::string name) : name_(std::move(name)) {}
  ~DesktopOwner() {
    if (desktop_) CloseDesktop(desktop_);
  }
  DesktopOwner(const DesktopOwner&) = delete;
  DesktopOwner& operator=(const DesktopOwner&) = delete;
  // Creates the desktop and moves the calling thread, which has no window yet, onto it.
  bool Enter() {
    desktop_ = CreateDesktopA(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop_ && SetThreadDesktop(desktop_);
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  HDESK desktop_ = nullptr;
};

// Reads and checks a whole script file before anything runs; 2 on bad usage.
int LoadScript(const std::string& path, std::vector<Command>& commands) {
  std::string text;
  if (!ReadWholeFile(DosPath(path), text)) {
    std::fprintf(stderr, "zelmik-hostsim: cannot read script %s\n", path.c_str());
    return 2;
  }
  std::size_t start = 0;
  for (int number = 1; start <= text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    try {
      if (auto command = ParseCommand(line, number)) commands.push_back(std::move(*command));
    } catch (const std::invalid_argument& error) {
      std::fprintf(stderr, "zelmik-hostsim: %s line %d: %s\n", path.c_str(), number, error.what());
      return 2;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}

// One line on standard error, whatever the transcript shows (a check shows
// none): the simulator cannot play the host at all, and says why.
void CannotRun(const std::string& what) {
  const DWORD error = GetLastError();
  std::string reason;
  if (error != 0) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    reason = " (error " + std::to_string(error) + (text[0] ? std::string(": ") + text : std::string()) + ")";
    while (reason.find_first_of("\r\n") != std::string::npos) reason.erase(reason.find_first_of("\r\n"), 1);
  }
  std::fprintf(stderr,
               "zelmik-hostsim: %s%s: under Wine it needs a display, or the null graphics driver "
               "(zelmik-wine.sh, beside zelmik-check.sh, runs it so)\n",
               what.c_str(), reason.c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "zelmik-hostsim: %s\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  if (options.version) {
    std::printf("zelmik-hostsim %s\n", HOSTSIM_VERSION);
    return 0;
  }
  if (options.help) {
    std::printf("%s\n%s\n%s", Usage().c_str(), OptionUsage().c_str(), CommandUsage().c_str());
    return 0;
  }
  std::optional<std::vector<Command>> commands;
  if (!options.scriptPath.empty()) {
    commands.emplace();
    if (int rc = LoadScript(options.scriptPath, *commands)) return rc;
  }

  const bool check = options.check;
  // A check plays with plugins of its own: never another run's host, nor a real one.
  if (check) options.isolated = true;
  // A check prints its verdicts; the transcript behind them only with --verbose.
  Transcript transcript(!check || options.verbose);
  Launcher launcher(transcript);
  launcher.SetShowState(options.showWindow);
  // FindWindowA looks only at the caller's desktop: on a desktop of its own,
  // a run cannot meet another run's host window, nor a plugin another's host.
  std::optional<DesktopOwner> desktop;
  if (options.isolated) {
    std::string name = "zelmik-hostsim-";
    name += std::to_string(GetCurrentProcessId());
    desktop.emplace(name);
    if (!desktop->Enter()) {
      CannotRun("cannot create and enter the desktop " + desktop->Name());
      return 2;
    }
    launcher.SetDesktop(desktop->Name());
    transcript.Note("isolated on desktop " + desktop->Name());
  }
  int exitCode = 1;
  {
    HostWindow host(options, transcript, launcher);
    if (!host.Handle()) {
      CannotRun("cannot create the host window");
      return 2;
    }
    if (!options.pluginPath.empty() && !launcher.Start(options.pluginPath, options.pluginArgs)) return 1;

    ScriptRunner runner(options, transcript, launcher, host, std::move(commands));
    Checker checker(options, transcript, launcher, host);
    std::thread script([&] {
      exitCode = check ? checker.Run() : runner.Run();
      // The host goes away with the script; a plugin still running has lost its host.
      launcher.EndRunning(options.timeoutMs);
      host.Close();
    });
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    script.join();
  }
  // A plugin that ended before it registered has said so on its own line.
  if (!check && launcher.EarlyExits() > 0) exitCode = 1;
  if (!check && options.strict && transcript.ProblemCount() > 0 && exitCode == 0) {
    transcript.Failure(std::to_string(transcript.ProblemCount()) + " request(s) could not be accepted (--strict)");
    exitCode = 1;
  }
  return exitCode;
}
