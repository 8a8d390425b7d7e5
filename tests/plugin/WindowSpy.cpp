/*
 * Records each message that reaches a subclassed window, then hands it to the procedure the window
 * had before. SpyProc is static, so it finds its object through the shared active pointer, which
 * the constructor sets before it installs the procedure.
 */
#include "WindowSpy.h"

#include <algorithm>

namespace plugin_tests {
namespace {
WindowSpy* active = nullptr;  // one spy at a time: tests run one after another
}

WindowSpy::WindowSpy(HWND hWnd) : hWnd_(hWnd) {
  active = this;
  original_ = reinterpret_cast<WNDPROC>(SetWindowLongA(hWnd, GWL_WNDPROC, reinterpret_cast<LONG>(&SpyProc)));
}

WindowSpy::~WindowSpy() {
  if (!destroyed_ && IsWindow(hWnd_)) SetWindowLongA(hWnd_, GWL_WNDPROC, reinterpret_cast<LONG>(original_));
  active = nullptr;
}

WNDPROC WindowSpy::Procedure() { return &SpyProc; }

bool WindowSpy::Saw(UINT message) const { return std::find(seen_.begin(), seen_.end(), message) != seen_.end(); }

bool WindowSpy::Saw(UINT message, WPARAM wParam) const {
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    // SpyProc appends to both vectors for each message, so index i describes one message in both.
    if (seen_[i] == message && seenWParams_[i] == wParam) return true;
  }
  return false;
}

LRESULT CALLBACK WindowSpy::SpyProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  WindowSpy* spy = active;
  if (!spy) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  spy->seen_.push_back(uMsg);
  spy->seenWParams_.push_back(wParam);
  if (uMsg == WM_DESTROY) {
    spy->destroyed_ = true;
    // Asked during WM_DESTROY, while the window still has a procedure: equality means no later
    // subclass is in place.
    spy->restoredBeforeDestroy_ = reinterpret_cast<WNDPROC>(GetWindowLongA(hWnd, GWL_WNDPROC)) == &SpyProc;
  }
  return CallWindowProcA(spy->original_, hWnd, uMsg, wParam, lParam);
}

}  // namespace plugin_tests
