#include "SettingsWindow.h"

#include <utility>

#include "PluginInfo.h"

namespace {

enum ControlId { kEnabledBox = 101, kNoteEdit = 102, kNoteLabel = 103 };

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr wchar_t kClassName[] = L"" PLUGIN_ID "Settings";

// The layout at 96 DPI, in pixels: the client area and each control.
constexpr int kClientWidth = 300, kClientHeight = 134;
struct Place {
  int x, y, width, height;
};
constexpr Place kEnabledPlace{12, 12, 276, 20};
constexpr Place kLabelPlace{12, 42, 276, 16};
constexpr Place kNotePlace{12, 60, 276, 22};
constexpr Place kOkPlace{120, 96, 80, 26};
constexpr Place kCancelPlace{208, 96, 80, 26};

UINT ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The system's message font, at `dpi` (the system gives it at its own DPI).
HFONT MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), ScreenDpi());
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

SettingsWindow::SettingsWindow(Changed onOk) : onOk_(std::move(onOk)), dpi_(ScreenDpi()), font_(MessageFont(dpi_)) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = &WndProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kClassName;
  RegisterClassExW(&type);
  instance_ = this;
  RECT frame{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  window_ = CreateWindowExW(0, kClassName, L"" PLUGIN_NAME " settings", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, type.hInstance,
                            nullptr);
  if (!window_) return;
  enabled_ = AddControl(L"BUTTON", L"&Enabled", BS_AUTOCHECKBOX | WS_TABSTOP, kEnabledBox);
  noteLabel_ = AddControl(L"STATIC", L"&Note:", 0, kNoteLabel);
  note_ = AddControl(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kNoteEdit);
  ok_ = AddControl(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
  cancel_ = AddControl(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
  Layout();
}

SettingsWindow::~SettingsWindow() {
  if (window_) DestroyWindow(window_);
  instance_ = nullptr;
}

void SettingsWindow::Show(const Options& current) {
  if (!window_) return;
  if (!IsWindowVisible(window_)) {
    Display(current);
    opened_ = current;
    // Centred at its first show, and again when the monitor it was left on
    // has gone: it would open where nobody can see it.
    if (!placed_ || !MonitorFromWindow(window_, MONITOR_DEFAULTTONULL)) {
      Centre();
      placed_ = true;
    }
    // Not ShowWindow: the first ShowWindow of a process takes the show state
    // that its launcher put in STARTUPINFO instead of its own, and a host
    // that starts its plugins minimized or hidden would get a window that
    // never appears.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetFocus(enabled_);
  }
  BringToFront();
}

void SettingsWindow::HostChanged(const Options& current) {
  if (!window_ || !IsWindowVisible(window_)) return;  // Show reads the values afresh
  Options shown = Shown();
  if (shown.enabled == opened_.enabled) shown.enabled = current.enabled;
  if (shown.note == opened_.note) shown.note = current.note;
  Display(shown);
  opened_ = current;
}

// Windows lets a program take the foreground only in some cases (the user's
// last input went to it, say); otherwise the title bar and the taskbar button
// flash until the user comes to the window.
void SettingsWindow::BringToFront() {
  if (SetForegroundWindow(window_)) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window_;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

// On the primary monitor's work area: the screen without the taskbar.
void SettingsWindow::Centre() {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  RECT frame{};
  GetWindowRect(window_, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK SettingsWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SettingsWindow* self = instance_;
  // Messages before CreateWindowExW has returned (window_ still null) go to
  // the default procedure: nothing of ours needs them.
  if (!self || window != self->window_) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (...) {  // out of memory: no exception may leave a window procedure
    return 0;
  }
}

LRESULT SettingsWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_CLOSE: OnCommand(IDCANCEL); return 0;  // the close box only hides it, for the next Configure
    case WM_DPICHANGED: OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void SettingsWindow::OnCommand(int id) {
  if (id != IDOK && id != IDCANCEL) return;
  ShowWindow(window_, SW_HIDE);
  if (id == IDCANCEL) return;
  const Options shown = Shown();
  OptionChanges changes;
  if (shown.enabled != opened_.enabled) changes.enabled = shown.enabled;
  if (shown.note != opened_.note) changes.note = shown.note;
  if (changes.enabled || changes.note) onOk_(changes);
}

// Per-monitor DPI awareness (the manifest): the window is moved to a monitor
// of another DPI, and lays itself out again at that DPI.
void SettingsWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  // The controls let go of the old font in Layout; it is deleted only then.
  const auto old = std::exchange(font_, zelmik::UniqueObject<HFONT, &DeleteObject>(MessageFont(dpi_)));
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

HWND SettingsWindow::AddControl(const wchar_t* type, const wchar_t* text, DWORD style, int id) {
  return CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void SettingsWindow::Layout() {
  const std::pair<HWND, Place> controls[] = {
      {enabled_, kEnabledPlace}, {noteLabel_, kLabelPlace}, {note_, kNotePlace},
      {ok_, kOkPlace},           {cancel_, kCancelPlace},
  };
  for (const auto& [control, place] : controls) {
    SetWindowPos(control, nullptr, Scale(place.x), Scale(place.y), Scale(place.width), Scale(place.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
  }
}

Options SettingsWindow::Shown() const {
  return {SendMessageW(enabled_, BM_GETCHECK, 0, 0) == BST_CHECKED, TextOf(note_)};
}

void SettingsWindow::Display(const Options& values) {
  SendMessageW(enabled_, BM_SETCHECK, values.enabled ? BST_CHECKED : BST_UNCHECKED, 0);
  SetWindowTextW(note_, values.note.c_str());
}
