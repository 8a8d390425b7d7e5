// A fixed-size top-level form: a caption with the system menu and the close
// box, no minimize or maximize button, not resizable. It is created hidden,
// centred on the primary monitor's work area once before it is first shown
// (and again when the monitor it was left on is gone), shown modeless
// without an owner, and never closed by a click: every close request comes
// to QueryUnload with its reason, and only a request that QueryUnload lets
// through unloads the form.
//
// Layout: the client area and the controls are given in twips and laid out
// at the form's DPI, which the form takes from its window when it is created
// and each time it is shown, and from WM_DPICHANGED; the font and the icons
// are made for that DPI. A DPI change lays everything out again from its
// twips. A control added with Sizing::WidenToText (a label) is never
// narrower than its own text in its own font: where the text needs more than
// its twips give, the control and the client area both widen by the
// difference, and nothing else moves. Every layout measures again. Since the
// layout is not in proportion to the DPI, the form answers WM_GETDPISCALEDSIZE
// (Windows 10 1703 and later ask it before a move to a monitor of another
// DPI) with the size that its layout has at the new DPI.
//
// Keyboard: Tab and Shift+Tab move the focus between the controls that have
// WS_TABSTOP, in creation order. Enter and Space on a focused push button
// click it, as a mouse click does. Enter and Esc have no other meaning for
// the form itself (there is no default and no cancel button); they reach the
// focused control like any other key. Alt+F4 is a close request of the user
// from whichever control has the focus.
//
// Close requests and their reasons: the close box, the system menu's Close
// and Alt+F4 all reach the form as WM_SYSCOMMAND with SC_CLOSE, which the form
// takes as the user's (reason 0) and never passes on, so that the default
// handling does not turn it into WM_CLOSE. So does the End task of the Task
// Manager of Windows 8.1 and later, which sends the same WM_SYSCOMMAND to a
// shown window and cannot be told from the user's close: there End task on
// the dialog hides it (and ending the background process ends the process
// outright). Any WM_CLOSE that reaches the form comes from outside: Windows
// 7's Task Manager sends a bare one to a shown window for End Task, and
// taskkill without /F to every top-level window; it is reason 3. WM_ENDSESSION that ends the session unloads the form
// with reason 2 without asking QueryUnload again (Windows asked with
// WM_QUERYENDSESSION, and the session ends whatever anyone answered).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "forms/Font.h"
#include "forms/Twips.h"
#include "forms/Window.h"

namespace forms {

class MessageLoop;

// Why a form is asked to close; the values are those the form's handler sees.
namespace CloseReason {
inline constexpr std::int16_t User = 0;            // close box, system menu Close, Alt+F4 (SC_CLOSE)
inline constexpr std::int16_t Program = 1;         // the program unloads the form
inline constexpr std::int16_t WindowsSession = 2;  // Windows ends the user's session
inline constexpr std::int16_t TaskManager = 3;     // the Task Manager closes the application (WM_CLOSE)
inline constexpr std::int16_t MdiParent = 4;       // an MDI parent is closing
inline constexpr std::int16_t Owner = 5;           // the form's owner is closing
}  // namespace CloseReason

// How a control takes its width from its twips.
enum class Sizing {
  Twips,        // exactly its twips
  WidenToText,  // its twips, or its whole text where that is wider
};

// The Win32 functions whose answers the form's decisions rest on, and that
// Wine cannot make answer as each Windows would; a test gives its own.
struct FormFunctions {
  DpiFunctions dpi = SystemDpiFunctions();
  // Refused unless Windows lets this process take the foreground.
  BOOL(WINAPI* SetForegroundWindow)(HWND hWnd) = &::SetForegroundWindow;
  BOOL(WINAPI* FlashWindowEx)(PFLASHWINFO info) = &::FlashWindowEx;
};

// An icon loaded from a resource, destroyed when its owner goes.
class IconImage {
 public:
  IconImage() = default;
  IconImage(HMODULE module, int resourceId, int width, int height);

  HICON Handle() const { return icon_.Get(); }

 private:
  zelmik::UniqueObject<HICON, &DestroyIcon> icon_;
};

class Form : public Window {
 public:
  // Creates the window, hidden, with a client area of the given size.
  Form(MessageLoop& loop, const char* className, const char* caption, int clientWidthTwips, int clientHeightTwips,
       FormFunctions functions = {});
  ~Form() override;

  // Shows the form as a normal window, in front where Windows lets it (its
  // taskbar button flashes where it does not).
  void Show();
  void Hide();
  bool IsShown() const;
  // True until the form has been unloaded.
  bool IsLoaded() const { return loaded_; }
  // Puts the focus on one of the form's controls; it is given back there
  // when the form is activated again.
  void FocusControl(HWND control);

  // A close request: asks QueryUnload, and unloads the form unless it
  // cancelled. Unload() is the program's own request (reason 1).
  void RequestClose(std::int16_t UnloadMode);
  void Unload() { RequestClose(CloseReason::Program); }

  // Called by the message loop for every message it takes; true when the
  // form has handled it (a dialog key of a shown form).
  bool PreTranslateMessage(MSG& msg);

  // The DPI the form is laid out at.
  int Dpi() const { return dpi_; }
  // The font of the form and every child control, made for the form's DPI
  // now and again at each DPI change.
  void SetFont(const FontDescription& font);
  // The title bar's and the taskbar's icons, from an icon resource, in the
  // sizes of the form's DPI. Nothing changes when the module has no such icon.
  void SetIcon(HMODULE module, int resourceId);
  // Called by the controls: lays the child out at `twips` now and at every
  // DPI change, and gives it the form's font. A drop-down list gives the
  // number of entries its open list shows: its window is then as high as
  // its field with that open list (see DropDownWindowHeight).
  void AddControl(HWND child, const TwipsRect& twips, Sizing sizing = Sizing::Twips, int openListEntries = 0);
  // The window's size that the layout gives at `dpi` (what the form answers
  // WM_GETDPISCALEDSIZE with).
  SIZE WindowSizeAt(int dpi) const;

 protected:
  // Decides a close request: set Cancel to keep the form loaded.
  virtual void QueryUnload(std::int16_t UnloadMode, bool& Cancel) = 0;
  // Runs once when a close request was let through, with its reason: release
  // what the form holds and destroy its window (DestroyFormWindow) in the
  // order it needs. With WindowsSession the process may be ended as soon as
  // the session message returns: whatever must reach another program has to
  // be sent before FormUnload returns.
  virtual void FormUnload(std::int16_t UnloadMode) = 0;
  void DestroyFormWindow() { Destroy(); }
  // The form's own commands (WM_COMMAND from its controls).
  virtual void OnCommand(int /*id*/, int /*code*/, HWND /*control*/) {}
  // A window timer of the form's (SetTimer on its window without a timer
  // procedure). Any program can post WM_TIMER: a timer that is not running
  // must do nothing.
  virtual void OnTimer(UINT_PTR /*id*/) {}

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  struct PlacedControl {
    HWND hWnd;
    TwipsRect twips;
    Sizing sizing;
    int openListEntries;
  };

  void UnloadNow(std::int16_t UnloadMode);
  void CentreOnScreen();
  void BringToFront();
  // The controls, then the window around them; `position` moves it too.
  void LayOut(const POINT* position);
  // Sizes the window so that its client area is the layout's at the form's
  // DPI, measured against the real frame; `position` moves it too.
  void SizeToClientArea(const POINT* position);
  void ApplyFont(bool redraw);
  void LoadIcons();
  // Places every control at the form's DPI and notes how much wider than
  // its twips the client area must be for the controls' texts.
  void LayOutControls();
  // The pixels by which `c` is wider than its twips at `dpi` for its text in
  // `font`: 0 unless it widens to its text.
  static int TextWidening(const PlacedControl& c, int dpi, HGDIOBJ font);
  // Lays everything out at a new DPI: font, icons, controls and window.
  void ChangeDpi(int dpi, const POINT* position);
  static bool IsScreenDpi(int dpi);
  LRESULT OnClose();
  LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryEndSession();
  LRESULT OnEndSession(bool ending);
  LRESULT OnActivate(WPARAM wParam);
  LRESULT OnNextDialogControl(WPARAM wParam, LPARAM lParam);
  LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetDpiScaledSize(WPARAM wParam, LPARAM lParam);
  bool ClickFocusedPushButton(const MSG& msg);

  MessageLoop& loop_;
  FormFunctions functions_;
  SIZE clientTwips_;
  int dpi_ = 96;
  int textWidening_ = 0;  // pixels the client area needs beyond its twips
  std::optional<FontDescription> fontDescription_;
  Font font_;
  HMODULE iconModule_ = nullptr;
  int iconId_ = 0;
  IconImage smallIcon_;
  IconImage bigIcon_;
  std::vector<PlacedControl> controls_;
  bool loaded_ = true;
  bool centred_ = false;
  bool created_ = false;  // the window's own creation is over
  HWND lastFocus_ = nullptr;
};

}  // namespace forms
