#include "forms/Window.h"

#include "zelmik/internal/WindowTable.h"

namespace forms {
namespace {

// Every window of this layer that exists, with its object; written only by
// this process's own calls, on its one user-interface thread.
constinit zelmik::internal::WindowTable<Window, zelmik::internal::Threads::One> windows;

}  // namespace

Window::~Window() { Destroy(); }

void Window::Destroy() {
  if (hWnd_ && IsWindow(hWnd_)) {
    destroying_ = true;
    DestroyWindow(hWnd_);
    destroying_ = false;
  }
  // Also when the window is already gone: no entry outlives its object.
  Unbind();
}

void Window::Unbind() {
  windows.Unbind(this);
  hWnd_ = nullptr;
}

Window* Window::FromHandle(HWND hWnd) { return windows.Find(hWnd); }

void Window::RegisterWindowClass(const char* className) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &wc)) return;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &zelmik::internal::WindowProcedure<Window, windows, &Window::OnWindowMessage>;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // No class icon: loading the system's default one was most of the forms
  // layer's start-up under Wine (bench/README.md, "Start-up: the class
  // icon"), for windows that stay hidden; a shown form sets its own.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

bool Window::Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width,
                    int height, HWND parent) {
  const HWND made = windows.Create(this, [&] {
    return CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  });
  // A window refused after its WM_NCCREATE (by its own WM_CREATE, or a hook)
  // is destroyed by Windows: the object has none.
  if (!made) hWnd_ = nullptr;
  return hWnd_ != nullptr;
}

LRESULT Window::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd_, uMsg, wParam, lParam);
}

LRESULT Window::OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
  if (uMsg == WM_NCCREATE) hWnd_ = hWnd;  // bound just now: the window exists for its handlers
  // Only Destroy destroys a window of this layer. The same messages sent by
  // another program would unbind the object and free the window's text.
  if ((uMsg == WM_DESTROY || uMsg == WM_NCDESTROY) && !destroying_) return 0;
  LRESULT result = 0;
  try {
    result = HandleMessage(uMsg, wParam, lParam);
  } catch (...) {
    result = 0;
  }
  if (uMsg == WM_NCDESTROY) Unbind();
  return result;
}

}  // namespace forms
