/*
 * Starts a program and keeps its process and thread handles until Close, which Start and the
 * destructor both call, so one object holds at most one child.
 */
#include "ChildProcess.h"

namespace bench {

ChildProcess::~ChildProcess() { Close(); }

bool ChildProcess::Start(const std::string& exe, const std::string& args) {
  Close();
  // The quotes keep a path with spaces together as the first token.
  std::string commandLine = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  process_ = zelmik::UniqueHandle(info.hProcess);
  thread_ = zelmik::UniqueHandle(info.hThread);
  threadId_ = info.dwThreadId;
  return true;
}

bool ChildProcess::Running() const { return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

void ChildProcess::Close() {
  if (Running()) {
    TerminateProcess(process_.Get(), 1);
    // TerminateProcess only begins the ending, so Close waits for it, five seconds at most.
    WaitForSingleObject(process_.Get(), 5000);
  }
  thread_.Reset();
  process_.Reset();
  threadId_ = 0;
}

}  // namespace bench
