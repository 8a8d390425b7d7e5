// modResumora: the window procedure with which the form's window is
// subclassed, so that session notifications reach the form before anything
// else sees them. One form per process, so one saved procedure.
#pragma once

#include <windows.h>

namespace resumora {

class frmResumora;

namespace modResumora {

// The procedure the form's window had before FormWndProc; 0 while the window
// is not subclassed.
LONG PrevFormWndProc();

// WM_WTSSESSION_CHANGE goes to the form's SessionChange and stops there;
// everything else goes on to the previous procedure.
LRESULT CALLBACK FormWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Installs FormWndProc on the form's window for its lifetime and puts the
// previous procedure back when it goes.
class FormSubclass {
 public:
  explicit FormSubclass(frmResumora& form);
  ~FormSubclass();
  FormSubclass(const FormSubclass&) = delete;
  FormSubclass& operator=(const FormSubclass&) = delete;

 private:
  HWND hWnd_;
};

}  // namespace modResumora
}  // namespace resumora
