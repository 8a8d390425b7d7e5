// A GDI font with one owner, deleted when the owner goes. Windows that use
// it must not outlive it (controls only keep the handle).
#pragma once

#include <windows.h>

#include <utility>

namespace forms {

// What a font is, whatever the DPI: a form keeps this and makes the font
// again for each DPI it is shown at.
struct FontSpec {
  const char* faceName;
  double pointSize;
  int weight;
  BYTE charSet;
};

class Font {
 public:
  Font() = default;
  // The font's height is `pointSize` points at `dpi` dots per inch.
  Font(const FontSpec& spec, int dpi);
  ~Font();
  Font(Font&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
  Font& operator=(Font&& other) noexcept;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  HFONT Handle() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

}  // namespace forms
