#include "ConnectorWindow.h"

namespace zelmik {
namespace {

constexpr char kClassName[] = "ZelmikConnector";

// The window must stay until its connector goes: any process can ask it to
// close, and the host could then no longer reach the plugin.
LRESULT CALLBACK ConnectorWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE:
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) return 0;
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    default:
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
}

ATOM RegisterConnectorClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ConnectorWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  return RegisterClassA(&wc);
}

}  // namespace

ConnectorWindow::ConnectorWindow() {
  static const ATOM registered = RegisterConnectorClass();
  (void)registered;
  hWnd_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
}

ConnectorWindow::~ConnectorWindow() {
  if (hWnd_ && IsWindow(hWnd_)) DestroyWindow(hWnd_);
}

}  // namespace zelmik
