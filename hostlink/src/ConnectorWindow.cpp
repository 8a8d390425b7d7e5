#include "ConnectorWindow.h"

namespace zelmik {
namespace {

constexpr char kClassName[] = "ZelmikConnector";

// The window must stay until its connector goes: any process can ask it to
// close, and the host could then no longer reach the plugin.
LRESULT CALLBACK ConnectorWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE: return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) return 0;
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
}

// The window class is the one process-wide thing a connector window needs.
// Windows keeps it, not this code: it is registered by the first connector
// of the process and found by every later one, so nothing here remembers
// whether that has happened. Should the registration fail, the creation that
// follows fails as well, and the next connector tries again.
void EnsureConnectorClassRegistered(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(instance, kClassName, &wc)) return;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ConnectorWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClassExA(&wc);
}

}  // namespace

ConnectorWindow::ConnectorWindow() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  EnsureConnectorClassRegistered(instance);
  hWnd_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

ConnectorWindow::~ConnectorWindow() {
  if (hWnd_ && IsWindow(hWnd_)) DestroyWindow(hWnd_);
}

}  // namespace zelmik
