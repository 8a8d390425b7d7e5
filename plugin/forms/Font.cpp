#include "forms/Font.h"

#include <cmath>
#include <cstring>

namespace forms {

Font::Font(const FontDescription& font, int dpi) {
  LOGFONTA lf{};
  // Negative: the character height without internal leading, as point sizes mean.
  lf.lfHeight = -static_cast<LONG>(std::lround(font.pointSize * dpi / 72.0));
  lf.lfWeight = font.weight;
  lf.lfCharSet = font.charSet;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::strncpy(lf.lfFaceName, font.faceName, LF_FACESIZE - 1);
  font_ = decltype(font_)(CreateFontIndirectA(&lf));
}

}  // namespace forms
