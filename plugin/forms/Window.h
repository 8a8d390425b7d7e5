// One C++ object per window. The shared procedure finds a window's object in
// the window layer's own table, from window handle to object (a
// zelmik::internal::WindowTable), and forwards every message to the object's
// HandleMessage. Nothing is read back from the
// window itself: its user data, its extra bytes and its properties can be
// written by any program on the desktop.
//
// The object is bound to its window at the WM_NCCREATE of its own Create
// call and unbound by Destroy. Creation and destruction messages that
// another program sends bind and unbind nothing: any process can send them.
// No exception leaves the procedure: a message whose handling throws is
// answered 0.
//
// All windows of this layer live on one thread, the process's user-interface
// thread: the table has no lock.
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

  // The object bound to hWnd, or null when hWnd is no window of this layer.
  static Window* FromHandle(HWND hWnd);

 protected:
  // Registers a window class served by this layer's procedure (once per name).
  static void RegisterWindowClass(const char* className);
  bool Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width, int height,
              HWND parent);
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

 private:
  // Every message of the window, from the shared procedure.
  LRESULT OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
  void Unbind();
  HWND hWnd_ = nullptr;
  bool destroying_ = false;  // inside Destroy's DestroyWindow
};

}  // namespace forms
