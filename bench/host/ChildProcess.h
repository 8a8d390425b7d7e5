// A program that the bench starts, owned by its process and thread handles.
#pragma once

#include <windows.h>

#include <string>

#include "zelmik/Handles.h"

namespace bench {

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running here is one that a failed measurement left behind:
  // it is ended by its own handle.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // CreateProcessA with the command line "exe" args; false when it fails.
  bool Start(const std::string& exe, const std::string& args);
  HANDLE Handle() const { return process_.Get(); }
  // The id of its first thread, the one that a wineserver trace names.
  DWORD ThreadId() const { return threadId_; }
  bool Running() const;
  void Close();

 private:
  zelmik::UniqueHandle process_;
  zelmik::UniqueHandle thread_;
  DWORD threadId_ = 0;
};

}  // namespace bench
