#include "AppWindow.h"

namespace resumora {

HWND FindApplicationWindow() {
  const DWORD self = GetCurrentProcessId();
  for (HWND found = FindWindowExA(nullptr, nullptr, kAppWindowClass, kAppWindowTitle); found;
       found = FindWindowExA(nullptr, found, kAppWindowClass, kAppWindowTitle)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(found, &owner);
    if (owner == self) return found;
  }
  return nullptr;
}

AppWindow::AppWindow() {
  RegisterWindowClass(kAppWindowClass);
  // Top-level and never shown: the Task Manager knows the application by it.
  Create(kAppWindowClass, kAppWindowTitle, WS_OVERLAPPED, 0, 0, 0, 0, 0, nullptr);
}

LRESULT AppWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE: return OnClose();
    case WM_ENDSESSION: return OnEndSession(wParam);
    default: return Window::HandleMessage(uMsg, wParam, lParam);
  }
}

LRESULT AppWindow::OnClose() {
  // The window itself stays: only the form decides whether the process ends.
  if (OnCloseRequest) OnCloseRequest();
  return 0;
}

LRESULT AppWindow::OnEndSession(WPARAM ending) {
  if (ending && OnSessionEnd) OnSessionEnd();
  return 0;
}

}  // namespace resumora
