// A message loop for a plugin's thread that ends when the plugin has left the
// host, and also when the host's process ends.
//
// The host ends a plugin with its Shutdown notification, but a host that
// crashes, or is ended from the Task Manager, sends none: a plugin with a
// plain GetMessage loop then stays behind, invisible, until the user logs
// off. RunMessageLoop waits on the host's process beside the messages, in one
// call, so an idle plugin uses no processor time.
//
// A Shutdown can also arrive while a modal loop of Windows runs on the
// plugin's thread: the user has a menu open (a window's system menu, a
// context menu) or is moving or sizing a window. The host's message is then
// handled inside that loop, and a WM_QUIT posted there may never reach yours
// (Wine's menu and move loops take it and drop it). So the loop below does not
// wait for WM_QUIT: it ends as soon as the connector is no longer connected,
// and the Shutdown handler closes the modal loop so that it gets control back:
//
//   void Shutdown() override {
//     host_->Leave();            // the host hears it once its message is answered
//     zelmik::EndModalLoops();   // a menu or a move open now would keep the thread
//   }
//
//   MyPlugin plugin;
//   if (!plugin.Start()) return 1;                      // Connect failed
//   return zelmik::RunMessageLoop(plugin.Connector());  // ends once the plugin has left
//
// Why Leave does not close modal loops itself: a plugin may leave and join
// the host again (Connect), or leave because of something the user did, while
// the user keeps the menu it opened; whether the thread's modal loop ends is
// the plugin's decision, taken where it knows that it ends.
//
// Timer procedures: these loops do not dispatch a WM_TIMER whose lParam is
// not 0 (the address of a timer procedure). Any program can post such a
// message to your thread, and Wine's DispatchMessage calls the address it
// carries, whatever it is. Give a timer a window instead, SetTimer(hWnd, ID,
// ms, nullptr), and handle WM_TIMER in that window's procedure.
#pragma once

#include <windows.h>

namespace zelmik {

class Zelmik;

// Dispatches the calling thread's messages until one of these, and returns:
//  - WM_QUIT: its exit code (PostQuitMessage's argument);
//  - the host's process has ended (the process of the connector's HostWnd()):
//    hostEndedCode; also at once when that window has already gone (the host
//    died just after it registered you);
//  - the connector is no longer connected (IsConnected() false), looked at
//    on entry and after every message handled: 0. The plugin has left
//    (Leave in a Shutdown handler, a Disconnect, a refused Connect).
// The connector must outlive the call: a handler leaves it, never destroys it.
// Call it on the connector's thread after a successful Connect; a connector
// that is not connected returns 0 at once. Keyboard messages for `dialog`, a
// modeless settings window, get dialog handling (Tab and the arrow keys
// between its controls) while it is shown; it may be null, and it may be
// destroyed while the loop runs.
int RunMessageLoop(const Zelmik& connector, int hostEndedCode = 0, HWND dialog = nullptr);

// The same loop for a host window alone, without a connector: it ends only on
// WM_QUIT and when the process of hostWindow has ended (hostEndedCode; at
// once when that window has already gone). A WM_QUIT lost inside a modal loop
// (see above) leaves it running until the host's process ends; prefer the
// overload above. With a null hostWindow, or one whose process cannot be
// opened, only WM_QUIT ends it.
int RunMessageLoop(HWND hostWindow, int hostEndedCode = 0, HWND dialog = nullptr);

// Closes a menu, move or size loop that runs on the calling thread (EndMenu,
// and WM_CANCELMODE to the thread's window that holds the mouse capture), so
// that the thread's own loop gets control back once the handler that called
// this has returned. Does nothing when no such loop runs. Call it from the
// handler that ends your plugin (Shutdown, WM_ENDSESSION), after Leave.
void EndModalLoops();

}  // namespace zelmik
