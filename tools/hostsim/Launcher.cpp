#include "Launcher.h"

#include "ExitCodes.h"
#include "Format.h"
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

// True when Windows would find the DLL for `program`: beside it, or on the
// search path (the system's folders, PATH).
bool DllFound(const std::string& program, const std::string& dll) {
  const std::size_t slash = program.find_last_of("\\/");
  const std::string beside = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + dll;
  if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  char found[MAX_PATH];
  return SearchPathA(nullptr, dll.c_str(), nullptr, MAX_PATH, found, nullptr) != 0;
}

// "exit code 0xC0000135 (a DLL was not found: nosuch.dll)": the code in
// words, and for a missing DLL the ones that the program imports and that
// cannot be found.
std::string DescribeExit(DWORD code, const std::string& program) {
  std::string out = "exit code " + (code < 256 ? std::to_string(code) : Hex32(code));
  auto meaning = ExitCodeMeaning(code);
  if (!meaning) return out;
  out += " (" + *meaning;
  std::string image;
  if (code == 0xC0000135 && ReadWholeFile(program, image)) {
    std::string missing;
    for (const std::string& dll : ImportedDlls({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()}))
      if (!DllFound(program, dll)) {
        missing += missing.empty() ? ": " : ", ";
        missing += Quote(dll);
      }
    out += missing.empty() ? ": every DLL it imports is there, so one of theirs is missing" : missing;
  }
  return out + ")";
}

}  // namespace

Launcher::Launcher(Transcript& transcript) : transcript_(transcript) {
  // The plugins inherit the error mode: a plugin that lacks a DLL then ends
  // at once with 0xC0000135, as the report expects, instead of waiting on
  // the loader's message box for someone to press OK.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);
}

Launcher::~Launcher() {
  std::vector<HANDLE> watches;
  {
    std::lock_guard lock(mutex_);
    for (auto& process : processes_) watches.push_back(std::exchange(process.watch, nullptr));
  }
  // Outside the lock: a report being written takes it.
  for (HANDLE watch : watches)
    if (watch) UnregisterWaitEx(watch, INVALID_HANDLE_VALUE);
}

void CALLBACK Launcher::OnProcessEnded(void* context, BOOLEAN) {
  auto& process = *static_cast<Process*>(context);
  Launcher& launcher = *process.launcher;
  std::string report;
  {
    std::lock_guard lock(launcher.mutex_);
    if (process.askedToRegister || process.endedByUs) return;
    DWORD code = 0;
    GetExitCodeProcess(process.handle.Get(), &code);
    process.earlyExit = DescribeExit(code, process.path);
    report = "process=" + std::to_string(process.id) + " ended before it registered: " + *process.earlyExit;
  }
  launcher.transcript_.Ended(report);
}

void Launcher::AskedToRegister(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  std::lock_guard lock(mutex_);
  for (auto& process : processes_)
    if (process.id == id) process.askedToRegister = true;
}

std::size_t Launcher::EarlyExits() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& process : processes_) count += process.earlyExit ? 1 : 0;
  return count;
}

std::optional<std::string> Launcher::LatestEarlyExit() const {
  std::lock_guard lock(mutex_);
  return processes_.empty() ? std::nullopt : processes_.back().earlyExit;
}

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
    Process& process = processes_.emplace_back();
    process.launcher = this;
    process.handle = zelmik::UniqueHandle(info.hProcess);
    process.id = info.dwProcessId;
    process.path = program;
    // Watched from the system's pool: its end is reported as it happens,
    // whatever the script is waiting for.
    RegisterWaitForSingleObject(&process.watch, process.handle.Get(), &OnProcessEnded, &process, INFINITE,
                                WT_EXECUTEONLYONCE);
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
    process.endedByUs = true;
    TerminateProcess(process.handle.Get(), 1);
    WaitForSingleObject(process.handle.Get(), 5000);
  }
}

}  // namespace hostsim
