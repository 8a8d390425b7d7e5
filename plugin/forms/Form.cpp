#include "forms/Form.h"

#include <algorithm>

#include "forms/DropDownHeight.h"
#include "forms/MessageLoop.h"
#include "forms/TextWidth.h"

namespace forms {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// Not in the headers of a program built for Windows 7.
constexpr UINT kWmDpiChanged = 0x02E0;
constexpr UINT kWmGetDpiScaledSize = 0x02E4;
// The DPIs a form takes from WM_DPICHANGED: Windows' scales run from 100 %
// (96) to 500 % (480); anything outside is no DPI of a real screen, and a
// forged one would only blow the dialog up.
constexpr int kLowestDpi = 48;
constexpr int kHighestDpi = 480;

bool IsEnterOrEsc(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE;
    default: return false;
  }
}

bool IsAltF4(const MSG& msg) {
  return msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && (msg.lParam & (1 << 29)) != 0;
}

bool IsPushButton(HWND control) {
  const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

IconImage::IconImage(HMODULE module, int resourceId, int width, int height)
    : icon_(static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(resourceId), IMAGE_ICON, width, height, 0))) {}

Form::Form(MessageLoop& loop, const char* className, const char* caption, int clientWidthTwips, int clientHeightTwips,
           FormFunctions functions)
    : loop_(loop), functions_(functions), clientTwips_{clientWidthTwips, clientHeightTwips} {
  RegisterWindowClass(className);
  // Sized once it exists: only then is its own DPI known, and asking the
  // window spares the start a screen DC (where Windows can tell a window's
  // DPI; Windows 7 and 8 still fall back to the screen's).
  Create(className, caption, kStyle, kExStyle, 0, 0, 0, 0, nullptr);
  created_ = true;
  if (Handle()) {
    dpi_ = WindowDpi(Handle(), functions_.dpi);
    SizeToClientArea(nullptr);
  }
  loop_.AddForm(this);
}

// The window goes before the font and the icons that it draws with.
Form::~Form() {
  Destroy();
  loop_.RemoveForm(this);
}

void Form::SizeToClientArea(const POINT* position) {
  HWND hWnd = Handle();
  if (!hWnd) return;
  const int clientWidth = TwipsToPixels(clientTwips_.cx, dpi_) + textWidening_;
  const int clientHeight = TwipsToPixels(clientTwips_.cy, dpi_);
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectForDpi(frame, kStyle, kExStyle, dpi_, functions_.dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const UINT move = position ? 0 : SWP_NOMOVE;
  SetWindowPos(hWnd, nullptr, position ? position->x : 0, position ? position->y : 0, width, height,
               move | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame the system computes and the one the window really has can
  // differ (themes, drivers, a frame still drawn at another DPI): make the
  // client area exactly the layout's.
  RECT client{};
  GetClientRect(hWnd, &client);
  const int dx = clientWidth - client.right;
  const int dy = clientHeight - client.bottom;
  if (dx != 0 || dy != 0) {
    SetWindowPos(hWnd, nullptr, 0, 0, width + dx, height + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Form::SetFont(const FontDescription& font) {
  fontDescription_ = font;
  ApplyFont(false);
  // Texts measure otherwise in another font.
  if (!controls_.empty()) LayOut(nullptr);
}

// The children get the new font before the old one is deleted.
void Form::ApplyFont(bool redraw) {
  if (!fontDescription_) return;
  Font font(*fontDescription_, dpi_);
  for (const PlacedControl& c : controls_) {
    if (IsWindow(c.hWnd)) SendMessageA(c.hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), redraw);
  }
  font_ = std::move(font);
}

void Form::SetIcon(HMODULE module, int resourceId) {
  iconModule_ = module;
  iconId_ = resourceId;
  LoadIcons();
}

void Form::LoadIcons() {
  HWND hWnd = Handle();
  if (!hWnd || !iconModule_) return;
  const auto metric = [this](int index) { return SystemMetricForDpi(index, dpi_, functions_.dpi); };
  IconImage titleBar(iconModule_, iconId_, metric(SM_CXSMICON), metric(SM_CYSMICON));
  IconImage taskbar(iconModule_, iconId_, metric(SM_CXICON), metric(SM_CYICON));
  // The window lets go of an icon only when it has the next one.
  if (titleBar.Handle()) {
    SendMessageA(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(titleBar.Handle()));
    smallIcon_ = std::move(titleBar);
  }
  if (taskbar.Handle()) {
    SendMessageA(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(taskbar.Handle()));
    bigIcon_ = std::move(taskbar);
  }
}

void Form::AddControl(HWND child, const TwipsRect& twips, Sizing sizing, int openListEntries) {
  controls_.push_back({child, twips, sizing, openListEntries});
  if (font_.Handle()) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  // Created at its twips; only its text, or its open list, can change that.
  if (sizing == Sizing::WidenToText || openListEntries > 0) LayOut(nullptr);
}

int Form::TextWidening(const PlacedControl& c, int dpi, HGDIOBJ font) {
  if (c.sizing != Sizing::WidenToText) return 0;
  const RECT r = TwipsToPixels(c.twips, dpi);
  return std::max(0, WholeTextWidth(c.hWnd, font) - static_cast<int>(r.right - r.left));
}

SIZE Form::WindowSizeAt(int dpi) const {
  const Font font = fontDescription_ ? Font(*fontDescription_, dpi) : Font();
  int widening = 0;
  for (const PlacedControl& c : controls_) {
    if (IsWindow(c.hWnd)) widening = std::max(widening, TextWidening(c, dpi, font.Handle()));
  }
  RECT frame{0, 0, TwipsToPixels(clientTwips_.cx, dpi) + widening, TwipsToPixels(clientTwips_.cy, dpi)};
  AdjustWindowRectForDpi(frame, kStyle, kExStyle, dpi, functions_.dpi);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Form::LayOut(const POINT* position) {
  LayOutControls();
  SizeToClientArea(position);
}

void Form::LayOutControls() {
  textWidening_ = 0;
  for (const PlacedControl& c : controls_) {
    if (!IsWindow(c.hWnd)) continue;
    const RECT r = TwipsToPixels(c.twips, dpi_);
    const int widening = TextWidening(c, dpi_, font_.Handle());
    textWidening_ = std::max(textWidening_, widening);
    const int listHeight = c.openListEntries > 0 ? DropDownWindowHeight(c.hWnd, c.openListEntries) : 0;
    SetWindowPos(c.hWnd, nullptr, r.left, r.top, r.right - r.left + widening,
                 listHeight > 0 ? listHeight : r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Form::Show() {
  HWND hWnd = Handle();
  if (!hWnd) return;
  // While hidden the form hears no DPI change of its monitor (a scale
  // changed in the settings, a monitor unplugged): it asks again.
  if (const int dpi = WindowDpi(hWnd, functions_.dpi); dpi != dpi_ && IsScreenDpi(dpi)) ChangeDpi(dpi, nullptr);
  // Centred before the first show, and again when the monitor that the form
  // was left on has gone: it would open where nobody can see it.
  if (!centred_ || !MonitorFromWindow(hWnd, MONITOR_DEFAULTTONULL)) {
    CentreOnScreen();
    centred_ = true;
  }
  // Not ShowWindow: the first ShowWindow of a process takes the show state
  // that its launcher put in STARTUPINFO instead of its own, and a host that
  // starts its plugins minimized or hidden would get a dialog that never
  // appears as a window.
  SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  BringToFront();
}

// Windows lets a program take the foreground only in some cases (the user's
// last input went to it, say); otherwise the title bar and the taskbar
// button flash until the user comes to the dialog.
void Form::BringToFront() {
  HWND hWnd = Handle();
  if (functions_.SetForegroundWindow(hWnd)) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = hWnd;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  functions_.FlashWindowEx(&flash);
}

// ShowWindow hands the activation on to another window. Since the form is
// shown with SetWindowPos, this can be the process's first ShowWindow; the
// launcher's show state replaces only the show commands, not SW_HIDE (to be
// seen on Windows: the checklist's first-show row). A form that is not
// showing is left alone.
void Form::Hide() {
  HWND hWnd = Handle();
  if (hWnd && IsWindowVisible(hWnd)) ShowWindow(hWnd, SW_HIDE);
}

bool Form::IsShown() const { return Handle() && IsWindowVisible(Handle()); }

// On the primary monitor's work area: the screen without the taskbar and
// the desktop toolbars, which would otherwise cover part of the dialog on a
// small screen and push its middle off the middle of what is free.
void Form::CentreOnScreen() {
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  RECT window{};
  GetWindowRect(Handle(), &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::RequestClose(std::int16_t UnloadMode) {
  if (!loaded_) return;
  bool cancel = false;
  QueryUnload(UnloadMode, cancel);
  if (cancel || !loaded_) return;
  UnloadNow(UnloadMode);
}

void Form::UnloadNow(std::int16_t UnloadMode) {
  if (!loaded_) return;
  loaded_ = false;
  FormUnload(UnloadMode);
  Destroy();
}

bool Form::PreTranslateMessage(MSG& msg) {
  HWND hWnd = Handle();
  if (!hWnd || !IsWindowVisible(hWnd)) return false;
  if (msg.hwnd != hWnd && !IsChild(hWnd, msg.hwnd)) return false;
  if (ClickFocusedPushButton(msg)) return true;
  // The dialog manager would turn Enter into a click of the default button
  // (IDOK when there is none) and Esc into IDCANCEL; this form has neither
  // meaning, and an open drop-down list closes on them by itself.
  if (IsEnterOrEsc(msg)) return false;
  // Alt+F4 closes the form whichever control has the focus; a drop-down list
  // would otherwise keep the key to itself.
  if (IsAltF4(msg)) {
    PostMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  return IsDialogMessageA(hWnd, &msg) != FALSE;
}

// Enter on the focused push button clicks it, as in every Windows dialog.
// Through the button itself, so that the click is the mouse's: the button
// tells the form.
bool Form::ClickFocusedPushButton(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
  HWND focus = GetFocus();
  if (!focus || focus != msg.hwnd || !IsChild(Handle(), focus) || !IsPushButton(focus)) return false;
  SendMessageA(focus, BM_CLICK, 0, 0);
  return true;
}

LRESULT Form::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_NCCREATE:
      // Once, inside the form's own Create: any program can send this.
      if (!created_) EnableCaptionScaling(Handle(), functions_.dpi);
      break;
    case WM_SYSCOMMAND: return OnSysCommand(wParam, lParam);
    case WM_CLOSE: return OnClose();
    case WM_QUERYENDSESSION: return OnQueryEndSession();
    case WM_ENDSESSION: return OnEndSession(wParam != FALSE);
    case WM_ACTIVATE:
      if (OnActivate(wParam) == 0) return 0;
      break;
    case WM_NEXTDLGCTL: return OnNextDialogControl(wParam, lParam);
    case kWmDpiChanged: return OnDpiChanged(wParam, lParam);
    case kWmGetDpiScaledSize: return OnGetDpiScaledSize(wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_.Handle());
    case DM_GETDEFID: return 0;  // no default button
    case WM_COMMAND:
      if (lParam != 0) OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_TIMER:
      // A timer procedure's address in lParam was never the form's.
      if (lParam == 0) OnTimer(wParam);
      return 0;
    default: break;
  }
  return Window::HandleMessage(uMsg, wParam, lParam);
}

// The user's close. The system keeps the low four bits of wParam for itself.
LRESULT Form::OnSysCommand(WPARAM wParam, LPARAM lParam) {
  if ((wParam & 0xFFF0) != SC_CLOSE) return Window::HandleMessage(WM_SYSCOMMAND, wParam, lParam);
  RequestClose(CloseReason::User);
  return 0;
}

// Only another program closes with a bare WM_CLOSE: the form's own close
// (SC_CLOSE above) never becomes one.
LRESULT Form::OnClose() {
  RequestClose(CloseReason::TaskManager);
  return 0;
}

// Windows asks first and may still call the session end off (another
// program refused), so the form only answers here...
LRESULT Form::OnQueryEndSession() {
  if (!loaded_) return TRUE;
  bool cancel = false;
  QueryUnload(CloseReason::WindowsSession, cancel);
  return cancel ? FALSE : TRUE;
}

// ...and unloads when the session really ends: the process may be ended as
// soon as this message returns, whatever anyone answered before.
LRESULT Form::OnEndSession(bool ending) {
  if (ending) UnloadNow(CloseReason::WindowsSession);
  return 0;
}

// Gives the focus back to the control that had it, as dialogs do; 0 when a
// control took it, so that the default handling does not take it back.
LRESULT Form::OnActivate(WPARAM wParam) {
  HWND hWnd = Handle();
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(hWnd, focus)) lastFocus_ = focus;
    return 1;
  }
  HWND target = (lastFocus_ && IsWindow(lastFocus_) && IsChild(hWnd, lastFocus_))
                    ? lastFocus_
                    : GetNextDlgTabItem(hWnd, nullptr, FALSE);
  if (!target) return 1;
  FocusControl(target);
  return 0;
}

// The dialog manager moves the focus by sending this message to the form; an
// ordinary window's default handling would ignore it.
LRESULT Form::OnNextDialogControl(WPARAM wParam, LPARAM lParam) {
  HWND hWnd = Handle();
  HWND target = nullptr;
  if (LOWORD(lParam) != 0) {
    target = reinterpret_cast<HWND>(wParam);
  } else {
    HWND focus = GetFocus();
    if (focus && !IsChild(hWnd, focus)) focus = nullptr;
    target = GetNextDlgTabItem(hWnd, focus, wParam != 0);
  }
  if (target && IsChild(hWnd, target)) FocusControl(target);
  return 0;
}

// The form moved to a monitor of another DPI, or its monitor's DPI changed:
// everything is laid out again from its twips, at the position Windows
// suggests. Any program can send this message, so the suggested rectangle is
// copied through a read that cannot fault, and a DPI no screen has is ignored.
LRESULT Form::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const int dpi = HIWORD(wParam);
  if (!IsScreenDpi(dpi)) return 0;
  RECT suggested{};
  SIZE_T read = 0;
  const bool hasPosition = lParam != 0 &&
                           ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(lParam), &suggested,
                                             sizeof suggested, &read) &&
                           read == sizeof suggested;
  const POINT position{suggested.left, suggested.top};
  ChangeDpi(dpi, hasPosition ? &position : nullptr);
  return 0;
}

void Form::ChangeDpi(int dpi, const POINT* position) {
  dpi_ = dpi;
  ApplyFont(true);
  LoadIcons();
  LayOut(position);
}

bool Form::IsScreenDpi(int dpi) { return dpi >= kLowestDpi && dpi <= kHighestDpi; }

// Windows 10 1703 and later ask before a move to a monitor of another DPI
// what size the window will have there; unanswered, they scale the window in
// proportion, the layout then gives another size at WM_DPICHANGED, and the
// window jumps (or bounces back over the monitors' border). Only Windows' own
// question, asked on this thread, is answered: from another thread or
// program the pointer is nothing of ours, and the proportional size is no
// harm, since WM_DPICHANGED lays the form out anyway.
LRESULT Form::OnGetDpiScaledSize(WPARAM wParam, LPARAM lParam) {
  const int dpi = static_cast<int>(wParam);
  if (lParam == 0 || !IsScreenDpi(dpi) || InSendMessage()) return FALSE;
  *reinterpret_cast<SIZE*>(lParam) = WindowSizeAt(dpi);
  return TRUE;
}

void Form::FocusControl(HWND control) {
  SetFocus(control);
  lastFocus_ = control;
}

}  // namespace forms
