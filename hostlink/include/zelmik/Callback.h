// The window subclass registry: how host messages reach a connector. A plugin
// never calls it (the connector registers and unregisters its own window);
// read it to know which messages of the connector's window go where.
//
// While a connector is connected (from the moment Connect has found the host
// window), its window's procedure is SubclassWndProc. That procedure hands
// WM_COPYDATA and every message from WM_USER (1024) up to the connector's
// HandleMessage and answers with its result; all other messages go on to the
// procedure the window had before.
//
// One table serves the whole process, in order of registration; a window
// registered twice has two entries, and the older one serves its messages.
// Everything runs on the thread that owns the windows; nothing here is
// thread-safe, and nothing here lets an exception or a failure escape: a
// message whose handling fails is answered 0.
#pragma once

#include <windows.h>

namespace zelmik {

class Zelmik;

namespace Callback {

// Appends an entry for the connector's current window and installs
// SubclassWndProc on it, keeping the window's previous procedure.
void AddSubclass(Zelmik& connector);
// Removes every entry of the connector's current window, the newest first,
// putting back each entry's previous procedure in that order.
void RemoveSubclass(Zelmik& connector);
// The shared window procedure. A window without an entry gets 0.
LRESULT CALLBACK SubclassWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace Callback
}  // namespace zelmik
