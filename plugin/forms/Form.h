// A fixed-size top-level form: a caption with the system menu and the close
// box, no minimize or maximize button, not resizable. It is created hidden,
// centred on the screen once before it is first shown, shown modeless
// without an owner, and never closed by a click: every close request comes
// to QueryUnload with its reason, and only a request that QueryUnload lets
// through unloads the form.
//
// Keyboard: Tab and Shift+Tab move the focus between the controls that have
// WS_TABSTOP, in creation order. Enter and Esc mean nothing to the form
// itself (there is no default and no cancel button); they reach the focused
// control like any other key. Alt+F4 is a close request of the user from
// whichever control has the focus.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/Font.h"
#include "forms/Twips.h"
#include "forms/Window.h"

namespace forms {

class MessageLoop;

// Why a form is asked to close; the values are those the form's handler sees.
namespace CloseReason {
inline constexpr std::int16_t User = 0;            // close box, system menu Close, Alt+F4
inline constexpr std::int16_t Program = 1;         // the program unloads the form
inline constexpr std::int16_t WindowsSession = 2;  // Windows ends the user's session
inline constexpr std::int16_t TaskManager = 3;     // the Task Manager closes the application
inline constexpr std::int16_t MdiParent = 4;       // an MDI parent is closing
inline constexpr std::int16_t Owner = 5;           // the form's owner is closing
}  // namespace CloseReason

class Form : public Window {
 public:
  // Creates the window, hidden, with a client area of the given size.
  Form(MessageLoop& loop, const char* className, const char* caption, int clientWidthTwips, int clientHeightTwips);
  ~Form() override;

  void Show();
  void Hide();
  bool IsShown() const;
  // True until the form has been unloaded.
  bool IsLoaded() const { return loaded_; }

  // A close request: asks QueryUnload, and unloads the form unless it
  // cancelled. Unload() is the program's own request (reason 1).
  void RequestClose(std::int16_t UnloadMode);
  void Unload() { RequestClose(CloseReason::Program); }

  // Called by the message loop for every message it takes; true when the
  // form has handled it (a dialog key of a shown form).
  bool PreTranslateMessage(MSG& msg);

  const ScreenDpi& Dpi() const { return dpi_; }
  HFONT FontHandle() const { return font_.Handle(); }
  // Sets the font of the form and every child control.
  void SetFont(Font font);

 protected:
  // Decides a close request: set Cancel to keep the form loaded.
  virtual void QueryUnload(std::int16_t UnloadMode, bool& Cancel) = 0;
  // Runs once when a close request was let through: release what the form
  // holds and destroy its window (DestroyFormWindow) in the order it needs.
  virtual void FormUnload() = 0;
  void DestroyFormWindow() { Destroy(); }
  // The form's own commands (WM_COMMAND from its controls).
  virtual void OnCommand(int /*id*/, int /*code*/, HWND /*control*/) {}

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  void UnloadNow();
  void CentreOnScreen();
  LRESULT OnClose();
  LRESULT OnQueryEndSession();
  LRESULT OnEndSession(bool ending);
  LRESULT OnActivate(WPARAM wParam);
  LRESULT OnNextDialogControl(WPARAM wParam, LPARAM lParam);
  void FocusControl(HWND control);

  MessageLoop& loop_;
  ScreenDpi dpi_;
  Font font_;
  bool loaded_ = true;
  bool centred_ = false;
  HWND lastFocus_ = nullptr;
};

}  // namespace forms
