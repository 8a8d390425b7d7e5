#include "modResumora.h"

#include "frmResumora.h"

namespace resumora::modResumora {
namespace {

// The procedure that the form's window had before FormWndProc; 0 while the
// window is not subclassed. One for the process: the process has one form.
LONG PrevFormWndProc_ = 0;

}  // namespace

LONG PrevFormWndProc() { return PrevFormWndProc_; }

LRESULT CALLBACK FormWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  try {
    if (uMsg == WM_WTSSESSION_CHANGE) {
      // Only FormSubclass installs this procedure, and only on the form's
      // window: the window layer's object for hWnd is the form.
      auto* form = static_cast<frmResumora*>(forms::Window::FromHandle(hWnd));
      return form ? form->SessionChange(static_cast<std::int32_t>(wParam)) : 0;
    }
    return CallWindowProcA(reinterpret_cast<WNDPROC>(PrevFormWndProc_), hWnd, uMsg, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

FormSubclass::FormSubclass(frmResumora& form) : hWnd_(form.Handle()) {
  PrevFormWndProc_ = SetWindowLongA(hWnd_, GWL_WNDPROC, reinterpret_cast<LONG>(&FormWndProc));
}

FormSubclass::~FormSubclass() {
  if (PrevFormWndProc_ != 0 && IsWindow(hWnd_)) SetWindowLongA(hWnd_, GWL_WNDPROC, PrevFormWndProc_);
  PrevFormWndProc_ = 0;
}

}  // namespace resumora::modResumora
