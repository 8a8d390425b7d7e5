#include "zelmik/MessageLoop.h"

#include "zelmik/Handles.h"
#include "zelmik/Zelmik.h"

namespace zelmik {
namespace {

// A timer procedure's address travels in lParam; one that another program
// posted would be called by Wine's DispatchMessage (see the header).
bool NamesATimerProcedure(const MSG& msg) { return msg.message == WM_TIMER && msg.lParam != 0; }

// `connector` null: only WM_QUIT and the host's process end the loop.
int Run(HWND hostWindow, int hostEndedCode, HWND dialog, const Zelmik* connector) {
  const auto left = [connector] { return connector && !connector->IsConnected(); };
  if (left()) return 0;
  DWORD hostProcessId = 0;
  if (hostWindow) GetWindowThreadProcessId(hostWindow, &hostProcessId);
  const UniqueHandle hostProcess(hostProcessId ? OpenProcess(SYNCHRONIZE, FALSE, hostProcessId) : nullptr);
  // A host that died between Connect and this call can no longer be waited
  // on: it has ended already.
  if (hostWindow && !hostProcess && !IsWindow(hostWindow)) return hostEndedCode;
  const HANDLE waitOn = hostProcess.Get();
  const DWORD handles = waitOn ? 1 : 0;
  for (;;) {
    // Everything waiting first: a message sent from another process (every
    // host notification) is handled inside PeekMessage.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      if (NamesATimerProcedure(msg)) continue;
      if (!(dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &msg))) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (left()) return 0;
    }
    if (left()) return 0;  // a sent message that PeekMessage handled
    // A message: dispatch it. Otherwise the host's process has ended (or the
    // wait failed, and would fail again at once).
    if (MsgWaitForMultipleObjects(handles, &waitOn, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + handles)
      return hostEndedCode;
  }
}

}  // namespace

int RunMessageLoop(const Zelmik& connector, int hostEndedCode, HWND dialog) {
  return Run(connector.HostWnd(), hostEndedCode, dialog, &connector);
}

int RunMessageLoop(HWND hostWindow, int hostEndedCode, HWND dialog) {
  return Run(hostWindow, hostEndedCode, dialog, nullptr);
}

void EndModalLoops() {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  const bool inMoveOrSize = GetGUIThreadInfo(GetCurrentThreadId(), &thread) && (thread.flags & GUI_INMOVESIZE) != 0;
  // A menu's loop ends at its next message; EndMenu does nothing when no
  // menu is open.
  EndMenu();
  // A move or size loop (and a scroll bar's) ends when its window loses the
  // capture, which that window's WM_CANCELMODE releases. Only a window of
  // this thread: another thread's loop is not ours to end.
  const HWND capture = GetCapture();
  if (capture && GetWindowThreadProcessId(capture, nullptr) == GetCurrentThreadId()) {
    SendMessageA(capture, WM_CANCELMODE, 0, 0);
  }
  // Wine's move and size loop ignores the capture: it ends on Esc (as
  // Windows' does, putting the window back). A message of the thread, not
  // of a window, so that it reaches nothing once that loop has gone.
  if (inMoveOrSize) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 1);
  // Wakes the loop that was closed, should it be waiting for a message
  // before it looks again; no window receives it.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace zelmik
