// Subclasses a window with a recorder before the plugin does, so that the
// plugin's FormWndProc sees it as the previous procedure: what reaches the
// spy is what the plugin passed on.
#pragma once

#include <windows.h>

#include <vector>

namespace plugin_tests {

class WindowSpy {
 public:
  explicit WindowSpy(HWND hWnd);
  ~WindowSpy();
  WindowSpy(const WindowSpy&) = delete;
  WindowSpy& operator=(const WindowSpy&) = delete;

  bool Saw(UINT message) const;
  bool Saw(UINT message, WPARAM wParam) const;
  // Whether the spy was the window's procedure again (the plugin's put
  // back) when the window was destroyed.
  bool RestoredBeforeDestroy() const { return restoredBeforeDestroy_; }
  bool Destroyed() const { return destroyed_; }
  static WNDPROC Procedure();

 private:
  static LRESULT CALLBACK SpyProc(HWND, UINT, WPARAM, LPARAM);
  HWND hWnd_;
  WNDPROC original_ = nullptr;
  std::vector<UINT> seen_;
  std::vector<WPARAM> seenWParams_;  // beside seen_
  bool restoredBeforeDestroy_ = false;
  bool destroyed_ = false;
};

}  // namespace plugin_tests
