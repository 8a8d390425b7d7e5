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

// The DPI of the screen as the system reports it to this process.
int ScreenDpi();
// The DPI of the monitor that the window is on, where Windows tells it per
// window (10 and later); the screen's otherwise.
int WindowDpi(HWND hWnd);

// The window rectangle around `client` for a window of these styles at `dpi`.
void AdjustWindowRectForDpi(RECT& client, DWORD style, DWORD exStyle, int dpi);
// A system metric (an icon size, say) at `dpi`.
int SystemMetricForDpi(int index, int dpi);

}  // namespace forms
