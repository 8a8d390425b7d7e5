#include "forms/Form.h"

#include "forms/MessageLoop.h"

namespace forms {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

bool IsEnterOrEsc(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE;
    default:
      return false;
  }
}

bool IsAltF4(const MSG& msg) {
  return msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && (msg.lParam & (1 << 29)) != 0;
}

}  // namespace

Form::Form(MessageLoop& loop, const char* className, const char* caption, int clientWidthTwips,
           int clientHeightTwips)
    : loop_(loop), dpi_(ScreenDpi::Current()) {
  RegisterWindowClass(className);
  const int clientWidth = dpi_.TwipsToPixelsX(clientWidthTwips);
  const int clientHeight = dpi_.TwipsToPixelsY(clientHeightTwips);
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  Create(className, caption, kStyle, kExStyle, 0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr);
  if (HWND hWnd = Handle()) {
    // The frame metrics of AdjustWindowRectEx and of the real window can
    // differ (themes, drivers): make the client area exactly the layout's.
    RECT client{};
    GetClientRect(hWnd, &client);
    const int dx = clientWidth - client.right;
    const int dy = clientHeight - client.bottom;
    if (dx != 0 || dy != 0) {
      SetWindowPos(hWnd, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  loop_.AddForm(this);
}

// The window goes before the font that its controls draw with.
Form::~Form() {
  Destroy();
  loop_.RemoveForm(this);
}

void Form::SetFont(Font font) {
  font_ = std::move(font);
  HWND hWnd = Handle();
  if (!hWnd) return;
  for (HWND child = GetWindow(hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  }
}

void Form::Show() {
  HWND hWnd = Handle();
  if (!hWnd) return;
  if (!centred_) {
    CentreOnScreen();
    centred_ = true;
  }
  ShowWindow(hWnd, SW_SHOW);
  SetForegroundWindow(hWnd);
}

void Form::Hide() {
  if (HWND hWnd = Handle()) ShowWindow(hWnd, SW_HIDE);
}

bool Form::IsShown() const { return Handle() && IsWindowVisible(Handle()); }

void Form::CentreOnScreen() {
  RECT window{};
  GetWindowRect(Handle(), &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::RequestClose(std::int16_t UnloadMode) {
  if (!loaded_) return;
  bool cancel = false;
  QueryUnload(UnloadMode, cancel);
  if (cancel || !loaded_) return;
  UnloadNow();
}

void Form::UnloadNow() {
  if (!loaded_) return;
  loaded_ = false;
  FormUnload();
  Destroy();
}

bool Form::PreTranslateMessage(MSG& msg) {
  HWND hWnd = Handle();
  if (!hWnd || !IsWindowVisible(hWnd)) return false;
  if (msg.hwnd != hWnd && !IsChild(hWnd, msg.hwnd)) return false;
  // The dialog manager would turn Enter into a click of the focused or the
  // default button and Esc into IDCANCEL; this form has neither meaning.
  if (IsEnterOrEsc(msg)) return false;
  // Alt+F4 closes the form whichever control has the focus; a drop-down list
  // would otherwise keep the key to itself.
  if (IsAltF4(msg)) {
    PostMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  return IsDialogMessageA(hWnd, &msg) != FALSE;
}

LRESULT Form::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE:
      return OnClose();
    case WM_QUERYENDSESSION:
      return OnQueryEndSession();
    case WM_ENDSESSION:
      return OnEndSession(wParam != FALSE);
    case WM_ACTIVATE:
      if (OnActivate(wParam) == 0) return 0;
      break;
    case WM_NEXTDLGCTL:
      return OnNextDialogControl(wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_.Handle());
    case DM_GETDEFID:
      return 0;  // no default button
    case WM_COMMAND:
      if (lParam != 0) OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    default:
      break;
  }
  return Window::HandleMessage(uMsg, wParam, lParam);
}

LRESULT Form::OnClose() {
  RequestClose(CloseReason::User);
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
  if (ending) UnloadNow();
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

void Form::FocusControl(HWND control) {
  SetFocus(control);
  lastFocus_ = control;
}

}  // namespace forms
