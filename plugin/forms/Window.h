// One C++ object per window. The object is bound to its window at the
// WM_NCCREATE of its own Create call and kept in GWLP_USERDATA until Destroy;
// the shared procedure forwards every message to the object's HandleMessage.
// Creation and destruction messages that another program sends bind and
// unbind nothing: any process can send them. No exception leaves the
// procedure: a message whose handling throws is answered 0.
#pragma once

#include <windows.h>

namespace forms {

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // 0 before creation and once the window has been destroyed.
  HWND Handle() const { return hWnd_; }
  // Destroys the window now; nothing when there is none.
  void Destroy();

 protected:
  // Registers a window class served by this layer's procedure (once per name).
  static void RegisterWindowClass(const char* className);
  bool Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width,
              int height, HWND parent);
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  HWND hWnd_ = nullptr;
  bool destroying_ = false;  // inside Destroy's DestroyWindow
};

}  // namespace forms
