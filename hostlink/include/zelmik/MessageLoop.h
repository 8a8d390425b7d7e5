// A message loop for a plugin's thread that also ends when the host's
// process ends.
//
// The host ends a plugin with its Shutdown notification, but a host that
// crashes, or is ended from the Task Manager, sends none: a plugin with a
// plain GetMessage loop then stays behind, invisible, until the user logs
// off. RunMessageLoop waits on the host's process beside the messages, in one
// call, so an idle plugin uses no processor time.
//
//   MyPlugin plugin;
//   if (!plugin.Start()) return 1;                      // Connect failed
//   return zelmik::RunMessageLoop(plugin.HostWindow());  // Shutdown posts WM_QUIT
#pragma once

#include <windows.h>

namespace zelmik {

// Dispatches the calling thread's messages until WM_QUIT, and returns its exit
// code (PostQuitMessage's argument); or until the process that owns
// hostWindow has ended, and returns hostEndedCode. Pass the connector's
// HostWnd() after a successful Connect. When that window has already gone
// (the host died just after it registered you), it returns hostEndedCode at
// once. With a null hostWindow, or one whose process cannot be opened,
// only WM_QUIT ends the loop. Keyboard messages for `dialog`, a modeless settings window, get
// dialog handling (Tab and the arrow keys between its controls) while it is
// shown; it may be null, and it may be destroyed while the loop runs.
int RunMessageLoop(HWND hostWindow, int hostEndedCode = 0, HWND dialog = nullptr);

}  // namespace zelmik
