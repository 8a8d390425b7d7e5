// A GDI font with one owner, deleted when the owner goes. Windows that use
// it must not outlive it (controls only keep the handle).
#pragma once

#include <windows.h>

#include "zelmik/Handles.h"

namespace forms {

// What a font is, whatever the DPI: a form keeps this and makes the font
// again for each DPI it is shown at.
struct FontDescription {
  const char* faceName;
  double pointSize;
  int weight;
  BYTE charSet;
};

class Font {
 public:
  Font() = default;
  // The font's height is `pointSize` points at `dpi` dots per inch.
  Font(const FontDescription& font, int dpi);

  HFONT Handle() const { return font_.Get(); }

 private:
  static void Delete(HFONT font) { DeleteObject(font); }
  zelmik::UniqueObject<HFONT, &Font::Delete> font_;
};

}  // namespace forms
