// Whether a thread is inside one of Windows' own modal loops (a menu's, a
// move's or a size's), as Windows tells any program through
// GetGUIThreadInfo: for tests that end a plugin while such a loop runs.
#pragma once

#include <windows.h>

namespace testing_support {

inline bool InModalLoop(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(threadId, &info)) return false;
  return (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE)) != 0;
}

}  // namespace testing_support
