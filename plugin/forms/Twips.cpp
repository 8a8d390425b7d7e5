/*
 * Turns twips into pixels and answers DPI questions on whatever Windows is running.
 * LookUpDpiFunctions fills a table in which a missing function is null, and SystemDpiFunctions
 * keeps the process's copy. The queries test the table's entries before use and fall back to older
 * calls or, for captions, do nothing.
 */
#include "forms/Twips.h"

namespace forms {
namespace {

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI, from shellscalingapi.h

template <typename Fn>
void Look(const DpiLookUp& lookUp, HMODULE module, const char* name, Fn& function) {
  // A module that did not load gives null just as a missing export does, so callers test only the
  // function pointer.
  function = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(lookUp.GetProcAddress(module, name))) : nullptr;
}

}  // namespace

DpiFunctions LookUpDpiFunctions(const DpiLookUp& lookUp) {
  DpiFunctions f;
  HMODULE user32 = lookUp.GetModuleHandleA("user32.dll");
  Look(lookUp, user32, "GetDpiForWindow", f.GetDpiForWindow);
  Look(lookUp, user32, "AdjustWindowRectExForDpi", f.AdjustWindowRectExForDpi);
  Look(lookUp, user32, "GetSystemMetricsForDpi", f.GetSystemMetricsForDpi);
  Look(lookUp, user32, "GetThreadDpiAwarenessContext", f.GetThreadDpiAwarenessContext);
  Look(lookUp, user32, "AreDpiAwarenessContextsEqual", f.AreDpiAwarenessContextsEqual);
  Look(lookUp, user32, "EnableNonClientDpiScaling", f.EnableNonClientDpiScaling);
  if (!f.GetDpiForWindow) {
    // Windows 7 has no shcore, and without update KB2533623 not the flag
    // either: both fail here, and the screen's DPI is used.
    Look(lookUp, lookUp.LoadLibraryExA("shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "GetDpiForMonitor",
         f.GetDpiForMonitor);
  }
  return f;
}

RECT TwipsToPixels(const TwipsRect& twips, int dpi) {
  const int left = TwipsToPixels(twips.left, dpi);
  const int top = TwipsToPixels(twips.top, dpi);
  // Width and height are rounded on their own, so equal sizes stay equal wherever they stand. At
  // 96 DPI, left 100 and width 100 each give 7, so the right edge is 14, though 200 twips alone
  // would give 13.
  return RECT{left, top, left + TwipsToPixels(twips.width, dpi), top + TwipsToPixels(twips.height, dpi)};
}

const DpiFunctions& SystemDpiFunctions() {
  static const DpiFunctions functions = LookUpDpiFunctions();
  return functions;
}

int ScreenDpi() {
  int dpi = 0;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  // Never 0, since SystemMetricForDpi divides by it.
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND hWnd, const DpiFunctions& dpi) {
  if (!hWnd) return ScreenDpi();
  if (dpi.GetDpiForWindow) {
    // An answer of 0 means failure and falls through to the calls below.
    if (const UINT answer = dpi.GetDpiForWindow(hWnd); answer > 0) return static_cast<int>(answer);
  }
  if (dpi.GetDpiForMonitor) {
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST);
    if (monitor && SUCCEEDED(dpi.GetDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y > 0) {
      return static_cast<int>(y);
    }
  }
  return ScreenDpi();
}

bool EnableCaptionScaling(HWND hWnd, const DpiFunctions& dpi) {
  // Without the two context functions the thread's awareness cannot be told, so nothing is asked.
  if (!dpi.EnableNonClientDpiScaling || !dpi.GetThreadDpiAwarenessContext || !dpi.AreDpiAwarenessContextsEqual) {
    return false;
  }
  // A window takes the awareness its thread has when it is made.
  if (!dpi.AreDpiAwarenessContextsEqual(dpi.GetThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) {
    return false;
  }
  return dpi.EnableNonClientDpiScaling(hWnd) != FALSE;
}

void AdjustWindowRectForDpi(RECT& client, DWORD style, DWORD exStyle, int dpi, const DpiFunctions& functions) {
  if (functions.AdjustWindowRectExForDpi &&
      functions.AdjustWindowRectExForDpi(&client, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    return;
  }
  // This older call takes no DPI, so `dpi` has no effect on the frame here.
  AdjustWindowRectEx(&client, style, FALSE, exStyle);
}

// Without the newer function the metric is scaled from the screen's DPI: 32 pixels at 96 become 32
// * 144 / 96 = 48 at 144.
int SystemMetricForDpi(int index, int dpi, const DpiFunctions& functions) {
  if (functions.GetSystemMetricsForDpi) return functions.GetSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  // Before Windows 10 the metrics are those of the screen's DPI.
  return MulDiv(GetSystemMetrics(index), dpi, ScreenDpi());
}

}  // namespace forms
