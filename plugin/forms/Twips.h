// Form layouts are given in twips (1/1440 inch) so that they keep their size
// on screens of any density; windows want pixels at their monitor's DPI.
// Everything the forms layer knows about DPI is here: which DPI a window
// has, how twips become pixels, and the frame and icon sizes at a DPI. The
// functions that only newer Windows has are looked up at run time, so that
// the program still starts on Windows 7.
#pragma once

#include <windows.h>

namespace forms {

// A rectangle in twips, relative to the parent's client area.
struct TwipsRect {
  int left, top, width, height;
};

// Rounded to the nearest pixel, halves away from zero.
inline int TwipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }
RECT TwipsToPixels(const TwipsRect& twips, int dpi);

// The DPI functions of newer Windows, each null where the running Windows
// lacks it. The answers below rest on which of them exist, so a test can
// hand its own table to see each Windows' path.
struct DpiFunctions {
  // user32, Windows 10 1607.
  UINT(WINAPI* GetDpiForWindow)(HWND hWnd) = nullptr;
  BOOL(WINAPI* AdjustWindowRectExForDpi)(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) = nullptr;
  int(WINAPI* GetSystemMetricsForDpi)(int index, UINT dpi) = nullptr;
  DPI_AWARENESS_CONTEXT(WINAPI* GetThreadDpiAwarenessContext)() = nullptr;
  BOOL(WINAPI* AreDpiAwarenessContextsEqual)(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b) = nullptr;
  BOOL(WINAPI* EnableNonClientDpiScaling)(HWND hWnd) = nullptr;
  // shcore, Windows 8.1: `type` 0 is the effective DPI (MDT_EFFECTIVE_DPI).
  HRESULT(WINAPI* GetDpiForMonitor)(HMONITOR monitor, int type, UINT* dpiX, UINT* dpiY) = nullptr;
};

// The three calls that find the DPI functions; a test gives its own to play
// each Windows.
struct DpiLookUp {
  HMODULE(WINAPI* GetModuleHandleA)(LPCSTR name) = &::GetModuleHandleA;
  HMODULE(WINAPI* LoadLibraryExA)(LPCSTR name, HANDLE file, DWORD flags) = &::LoadLibraryExA;
  FARPROC(WINAPI* GetProcAddress)(HMODULE module, LPCSTR name) = &::GetProcAddress;
};

// The DPI functions that the running Windows has. shcore is loaded only
// where user32 cannot tell a window's DPI (Windows 8.1, and 10 before 1607),
// and only from the system folder, so that no file beside the program can
// stand in for it; it stays loaded for the process.
DpiFunctions LookUpDpiFunctions(const DpiLookUp& lookUp = {});

// The running Windows' own, looked up once.
const DpiFunctions& SystemDpiFunctions();

// The DPI of the screen as the system reports it to this process (on
// Windows 8.1 and later the DPI of the primary monitor at sign-in).
int ScreenDpi();
// The DPI of the monitor that the window is on: from the window itself
// where Windows tells it (10 1607 and later), from the window's monitor
// where it tells that (8.1), the screen's otherwise (7 and 8, and no window).
int WindowDpi(HWND hWnd, const DpiFunctions& dpi = SystemDpiFunctions());

// A per-monitor (version 1) window scales only its client area by itself;
// asked in its WM_NCCREATE, Windows 10 1607 scales its caption and menus
// too (version 2 does so anyway, and older Windows cannot). True when asked.
bool EnableCaptionScaling(HWND hWnd, const DpiFunctions& dpi = SystemDpiFunctions());

// The window rectangle around `client` for a window of these styles at `dpi`.
void AdjustWindowRectForDpi(RECT& client, DWORD style, DWORD exStyle, int dpi,
                            const DpiFunctions& functions = SystemDpiFunctions());
// A system metric (an icon size, say) at `dpi`.
int SystemMetricForDpi(int index, int dpi, const DpiFunctions& functions = SystemDpiFunctions());

}  // namespace forms
