#include "zelmik/MessageLoop.h"

#include "zelmik/Handles.h"

namespace zelmik {

int RunMessageLoop(HWND hostWindow, int hostEndedCode, HWND dialog) {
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
      if (dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // A message: dispatch it. Otherwise the host's process has ended (or the
    // wait failed, and would fail again at once).
    if (MsgWaitForMultipleObjects(handles, &waitOn, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + handles)
      return hostEndedCode;
  }
}

}  // namespace zelmik
