#include "modResumora.h"

#include "frmResumora.h"

namespace resumora::modResumora {
namespace {

// The process's one subclassed form and the procedure it had before.
struct Subclassed {
  frmResumora* form = nullptr;
  LONG prevWndProc = 0;
};
Subclassed subclassed;

}  // namespace

LONG PrevFormWndProc() { return subclassed.prevWndProc; }

LRESULT CALLBACK FormWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  try {
    if (uMsg == WM_WTSSESSION_CHANGE) {
      return subclassed.form ? subclassed.form->SessionChange(static_cast<std::int32_t>(wParam)) : 0;
    }
    return CallWindowProcA(reinterpret_cast<WNDPROC>(subclassed.prevWndProc), hWnd, uMsg, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

FormSubclass::FormSubclass(frmResumora& form) : hWnd_(form.Handle()) {
  subclassed.form = &form;
  subclassed.prevWndProc = SetWindowLongA(hWnd_, GWL_WNDPROC, reinterpret_cast<LONG>(&FormWndProc));
}

FormSubclass::~FormSubclass() {
  if (subclassed.prevWndProc != 0 && IsWindow(hWnd_)) SetWindowLongA(hWnd_, GWL_WNDPROC, subclassed.prevWndProc);
  subclassed = Subclassed{};
}

}  // namespace resumora::modResumora
