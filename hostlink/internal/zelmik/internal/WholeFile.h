// Reading a whole file into memory, for the programs of this tree (the
// simulator's settings, the tests' and the bench's /proc readers). Not
// installed: no part of the kit.
#pragma once

#include <windows.h>

#include <string>

#include "zelmik/Handles.h"

namespace zelmik::internal {

// The file's bytes; false when it cannot be opened. Others may go on writing
// or deleting it meanwhile (a /proc file always is), so what comes back is
// what was there while it was read.
inline bool ReadWholeFile(const std::string& path, std::string& content) {
  const UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  if (!file) return false;
  content.clear();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  return true;
}

}  // namespace zelmik::internal
