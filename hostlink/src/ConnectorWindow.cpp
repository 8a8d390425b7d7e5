#include "ConnectorWindow.h"

namespace zelmik {
namespace {

constexpr char kClassName[] = "ZelmikConnector";

ATOM RegisterConnectorClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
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
