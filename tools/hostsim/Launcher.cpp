#include "Launcher.h"

#include "Paths.h"

namespace hostsim {
namespace {

// Quotes one argument for CommandLineToArgvW / the C runtime's parser.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') out.append(backslashes * 2 + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace

std::optional<DWORD> Launcher::Start(const std::string& path, const std::vector<std::string>& args) {
  std::string program = DosPath(path);
  std::string commandLine = QuoteArgument(program);
  for (const auto& arg : args) {
    commandLine += ' ';
    commandLine += QuoteArgument(arg);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string desktop = desktop_;
  if (!desktop.empty()) startup.lpDesktop = desktop.data();
  if (showWindow_) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = *showWindow_;
  }
  PROCESS_INFORMATION info{};
  // No handles are inherited: the plugin must not hold the simulator's output open.
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    transcript_.Failure("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
    return std::nullopt;
  }
  CloseHandle(info.hThread);
  {
    std::lock_guard lock(mutex_);
    processes_.push_back({zelmik::UniqueHandle(info.hProcess), info.dwProcessId, program, false, false});
  }
  transcript_.Note("started " + program + " process=" + std::to_string(info.dwProcessId) +
                   (showWindow_ ? " show=" + std::to_string(*showWindow_) : std::string()));
  return info.dwProcessId;
}

bool Launcher::WaitExit(DWORD limitMs) {
  HANDLE process = nullptr;
  DWORD id = 0;
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    if (processes_.empty()) return false;
    index = processes_.size() - 1;
    process = processes_[index].handle.Get();
    id = processes_[index].id;
  }
  // The handle stays open: processes are never removed from the list.
  if (WaitForSingleObject(process, limitMs) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  std::lock_guard lock(mutex_);
  if (!processes_[index].exitReported) {
    processes_[index].exitReported = true;
    transcript_.Note("process=" + std::to_string(id) + " exited code=" + std::to_string(code));
  }
  return true;
}

std::optional<DWORD> Launcher::LatestExitCode() const {
  std::lock_guard lock(mutex_);
  if (processes_.empty() || WaitForSingleObject(processes_.back().handle.Get(), 0) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(processes_.back().handle.Get(), &code);
  return code;
}

DWORD Launcher::LatestProcessId() const {
  std::lock_guard lock(mutex_);
  return processes_.empty() ? 0 : processes_.back().id;
}

void Launcher::WaitUntilIdle(DWORD limitMs) {
  HANDLE process = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (processes_.empty()) return;
    process = processes_.back().handle.Get();
  }
  // The handle stays open: processes are never removed from the list.
  WaitForInputIdle(process, limitMs);
}

bool Launcher::AnyRunning() const {
  std::lock_guard lock(mutex_);
  for (const auto& process : processes_)
    if (WaitForSingleObject(process.handle.Get(), 0) == WAIT_TIMEOUT) return true;
  return false;
}

void Launcher::ExpectExit(DWORD processId) {
  std::lock_guard lock(mutex_);
  for (auto& process : processes_)
    if (process.id == processId) process.toldToEnd = true;
}

void Launcher::EndRunning(DWORD graceMs) {
  std::lock_guard lock(mutex_);
  for (auto& process : processes_) {
    if (process.toldToEnd && !process.exitReported &&
        WaitForSingleObject(process.handle.Get(), graceMs) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.handle.Get(), &code);
      process.exitReported = true;
      transcript_.Note("process=" + std::to_string(process.id) + " exited code=" + std::to_string(code));
      continue;
    }
    if (WaitForSingleObject(process.handle.Get(), 0) == WAIT_OBJECT_0) continue;
    transcript_.Note("process=" + std::to_string(process.id) + " still running at the end: ending it");
    TerminateProcess(process.handle.Get(), 1);
    WaitForSingleObject(process.handle.Get(), 5000);
  }
}

}  // namespace hostsim
