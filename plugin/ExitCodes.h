// The exit codes of Resumora.exe: one table, so that each way of ending has a
// code of its own and a host, a script or a support call can tell them apart.
// Nothing else is reported; the ends that are not the plugin's normal life
// also write one line through OutputDebugStringA (a debugger sees it).
#pragma once

#include <windows.h>

namespace resumora {

enum class ExitCode : UINT {
  // Every ordinary end: the host's shutdown, the host gone, no host found,
  // the registration refused, Windows ending the session, the Task Manager,
  // a WM_QUIT posted from outside (whatever code that carried).
  Ended = 0,
  // A fatal error (std::terminate): the process ends at once, see
  // TerminateHandler.cpp. The code is the one the C runtime's abort gives.
  FatalError = 3,
  // Another Resumora holds this session's instance guard and did not end
  // within the wait; this copy ended before it looked for the host.
  AnotherCopyRuns = 10,
  // The host runs at a higher integrity level (elevated) than the plugin:
  // Windows would drop every request to it.
  HostElevated = 11,
  // The plugin runs at a higher integrity level (elevated) than the host:
  // Windows would drop every notification from it.
  PluginElevated = 12,
  // The instance guard's name is held by something that is not a copy this
  // one can wait for: an object of another kind, or a mutex whose security
  // keeps this copy out (a copy running elevated or as another user).
  GuardNameTaken = 13,
};

inline UINT ToUint(ExitCode code) { return static_cast<UINT>(code); }

// Where the debugger line of an end goes; OutputDebugStringA, or a test's.
using DebugOutput = void(WINAPI*)(LPCSTR line);

}  // namespace resumora
