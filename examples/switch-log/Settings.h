// SwitchLog's settings window, which Configure shows. It is made once, with
// the plugin, and only hidden between uses: Show makes it visible and returns
// at once. Never show a modal box from an event: it runs a message loop of
// its own until the user closes it, and the host, which waits for the
// event's answer, hangs as long.
//
// One per process: its window procedure finds it through this process's own
// variable, not through the window's user data, which any program can write.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

class Settings {
 public:
  explicit Settings(std::function<void(bool)> onOk) : onOk_(std::move(onOk)) {
    WNDCLASSEXW type{sizeof type};
    type.lpfnWndProc = &WndProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = L"SwitchLogSettings";
    RegisterClassExW(&type);
    instance_ = this;
    window_ = CreateWindowExW(0, type.lpszClassName, L"SwitchLog settings", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                              CW_USEDEFAULT, 240, 110, nullptr, nullptr, type.hInstance, nullptr);
    box_ = Child(L"BUTTON", L"&Log switches", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 12, 200, 20, 0);
    Child(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 44, 80, 24, IDOK);
  }
  ~Settings() {
    DestroyWindow(window_);
    instance_ = nullptr;
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  void Show(bool enabled) {
    SetChecked(enabled);
    shown_ = enabled;
    ShowWindow(window_, SW_SHOW);
  }
  // The host sent a new value: the box shows it, unless the user has changed
  // the box since it last showed the plugin's value.
  void Update(bool enabled) {
    if (Checked() == shown_) SetChecked(enabled);
    shown_ = enabled;
  }
  HWND Handle() const { return window_; }

 private:
  HWND Child(const wchar_t* type, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
    const HWND child = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
  }
  bool Checked() const { return SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetChecked(bool checked) { SendMessageW(box_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

  // OK hands on only what the user changed: a box left as it was shown
  // writes nothing, so it never puts back a value that the host has since
  // replaced.
  void OnOk() {
    ShowWindow(window_, SW_HIDE);
    const bool checked = Checked();
    if (checked == shown_) return;
    shown_ = checked;
    onOk_(checked);
  }
  static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Settings* self = instance_;
    if (!self || window != self->window_) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) self->OnOk();
        return 0;
      case WM_CLOSE:  // the close box hides the window; it stays for the next Configure
        ShowWindow(window, SW_HIDE);
        return 0;
      default: return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  static inline Settings* instance_ = nullptr;
  std::function<void(bool)> onOk_;
  HWND window_ = nullptr;
  HWND box_ = nullptr;
  bool shown_ = false;  // the plugin's value as the box last showed it
};
