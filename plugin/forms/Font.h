// A GDI font with one owner, deleted when the owner goes. Windows that use
// it must not outlive it (controls only keep the handle).
#pragma once

#include <windows.h>

#include <utility>

namespace forms {

struct ScreenDpi;

class Font {
 public:
  Font() = default;
  // `pointSize` in points, at the screen's vertical DPI.
  Font(const char* faceName, double pointSize, int weight, BYTE charSet, const ScreenDpi& dpi);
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
