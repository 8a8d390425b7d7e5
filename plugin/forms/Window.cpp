#include "forms/Window.h"

#include <utility>

namespace forms {
namespace {

// The object whose window CreateWindowExA is making on this thread. Only that
// call's WM_NCCREATE binds a window to an object: any process can send
// WM_NCCREATE, with an lpCreateParams of its choosing.
thread_local Window* windowBeingCreated = nullptr;

}  // namespace

Window::~Window() { Destroy(); }

void Window::Destroy() {
  if (hWnd_ && IsWindow(hWnd_)) {
    destroying_ = true;
    DestroyWindow(hWnd_);
    destroying_ = false;
  }
  hWnd_ = nullptr;
}

void Window::RegisterWindowClass(const char* className) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &wc)) return;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Window::StaticWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

bool Window::Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y,
                    int width, int height, HWND parent) {
  windowBeingCreated = this;
  CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, nullptr,
                  GetModuleHandleA(nullptr), nullptr);
  windowBeingCreated = nullptr;
  return hWnd_ != nullptr;
}

LRESULT Window::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd_, uMsg, wParam, lParam);
}

LRESULT CALLBACK Window::StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE && windowBeingCreated && GetWindowLongPtrA(hWnd, GWLP_USERDATA) == 0) {
    Window* created = std::exchange(windowBeingCreated, nullptr);
    created->hWnd_ = hWnd;
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  // Only Destroy destroys a window of this layer. The same messages sent by
  // another program would unbind the object and free the window's text.
  if ((uMsg == WM_DESTROY || uMsg == WM_NCDESTROY) && !self->destroying_) return 0;
  LRESULT result = 0;
  try {
    result = self->HandleMessage(uMsg, wParam, lParam);
  } catch (...) {
    result = 0;
  }
  if (uMsg == WM_NCDESTROY) {
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
    self->hWnd_ = nullptr;
  }
  return result;
}

}  // namespace forms
