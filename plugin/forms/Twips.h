// Form layouts are given in twips (1/1440 inch) so that they keep their size
// on screens of any density; windows want pixels of the real screen.
#pragma once

#include <windows.h>

namespace forms {

struct ScreenDpi {
  int x = 96;
  int y = 96;
  // The logical DPI of the screen as the system reports it now.
  static ScreenDpi Current();

  int TwipsToPixelsX(int twips) const { return MulDiv(twips, x, 1440); }
  int TwipsToPixelsY(int twips) const { return MulDiv(twips, y, 1440); }
};

// A rectangle in twips, relative to the parent's client area.
struct TwipsRect {
  int left, top, width, height;
};

}  // namespace forms
