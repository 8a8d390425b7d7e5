#include "forms/Window.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace forms {
namespace {

// ---- The window layer's process-wide state ----------------------------------
// Written only by this process's own calls, on its one user-interface thread.

struct Binding {
  HWND hWnd;
  Window* object;
};

struct Bindings {
  // Every window of this layer that exists, with its object.
  std::vector<Binding> bound;
  // The object whose Create is inside CreateWindowExA: the hand-off to that
  // call's WM_NCCREATE, the only message that binds. Any process can send
  // WM_NCCREATE, with an lpCreateParams of its choosing, so nothing is taken
  // from the message itself.
  Window* creating = nullptr;
};

constinit Bindings bindings;

// -----------------------------------------------------------------------------

Window* Find(HWND hWnd) {
  for (const Binding& b : bindings.bound)
    if (b.hWnd == hWnd) return b.object;
  return nullptr;
}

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
  auto& bound = bindings.bound;
  bound.erase(std::remove_if(bound.begin(), bound.end(), [this](const Binding& b) { return b.object == this; }),
              bound.end());
  if (bindings.creating == this) bindings.creating = nullptr;
  hWnd_ = nullptr;
}

Window* Window::FromHandle(HWND hWnd) { return hWnd ? Find(hWnd) : nullptr; }

void Window::RegisterWindowClass(const char* className) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &wc)) return;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Window::StaticWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // No class icon: loading the system's default one took about 7 ms of every
  // start under Wine, for windows that stay hidden; a shown form sets its own.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

bool Window::Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width,
                    int height, HWND parent) {
  Window* const outer = std::exchange(bindings.creating, this);
  const HWND made = CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
  bindings.creating = outer;
  // A window refused after its WM_NCCREATE (by its own WM_CREATE, or a hook)
  // is destroyed by Windows: what was bound to it goes too.
  if (!made) Unbind();
  return hWnd_ != nullptr;
}

LRESULT Window::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd_, uMsg, wParam, lParam);
}

LRESULT CALLBACK Window::StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE && bindings.creating && !Find(hWnd)) {
    Window* created = std::exchange(bindings.creating, nullptr);
    try {
      bindings.bound.push_back({hWnd, created});
    } catch (...) {
      return FALSE;  // no room to bind it: the creation fails
    }
    created->hWnd_ = hWnd;
  }
  Window* self = Find(hWnd);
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
  if (uMsg == WM_NCDESTROY) self->Unbind();
  return result;
}

}  // namespace forms
