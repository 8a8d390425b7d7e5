#include "forms/TextWidth.h"

#include <cstdint>

#include "zelmik/Handles.h"

namespace forms {
namespace {

void DeleteGdiObject(HGDIOBJ object) { DeleteObject(object); }
using MemoryDc = zelmik::UniqueObject<HDC, &DeleteDC>;
using Bitmap = zelmik::UniqueObject<HGDIOBJ, &DeleteGdiObject>;

class WindowDc {
 public:
  explicit WindowDc(HWND hWnd) : hWnd_(hWnd), dc_(GetDC(hWnd)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(hWnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hWnd_;
  HDC dc_;
};

// An object selected into a device context for the life of the scope.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (previous_) SelectObject(dc_, previous_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A label's text is a line of the program's own; longer ones are measured
// as far as this goes.
constexpr int kLongestText = 512;

// The columns that drawing the text inks, from the left edge to the last
// one with any ink: drawn once in black on white into a bitmap with room to
// spare. -1 when it cannot be drawn.
int InkWidth(HDC like, HGDIOBJ font, const wchar_t* text, int length, UINT format, int advance) {
  TEXTMETRICW metrics{};
  {
    const Selection selected(like, font);
    GetTextMetricsW(like, &metrics);
  }
  const int width = advance + advance / 2 + metrics.tmMaxCharWidth;
  const int height = metrics.tmHeight;
  if (width <= 0 || height <= 0) return -1;
  MemoryDc dc(CreateCompatibleDC(like));
  if (!dc) return -1;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Bitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return -1;
  const Selection drawOn(dc.Get(), bitmap.Get());
  const Selection drawWith(dc.Get(), font);
  RECT area{0, 0, width, height};
  FillRect(dc.Get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc.Get(), RGB(0, 0, 0));
  SetBkMode(dc.Get(), TRANSPARENT);
  DrawTextW(dc.Get(), text, length, &area, format);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int x = width - 1; x >= 0; --x) {
    for (int y = 0; y < height; ++y) {
      if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) return x + 1;
    }
  }
  return 0;
}

}  // namespace

int WholeTextWidth(HWND control, HGDIOBJ font) {
  wchar_t text[kLongestText];
  const int length = GetWindowTextW(control, text, kLongestText);
  if (length <= 0) return 0;
  const WindowDc own(control);
  if (!own.Get()) return 0;
  UINT format = DT_SINGLELINE | DT_EXPANDTABS | DT_LEFT | DT_TOP;
  if (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
  RECT extent{};
  {
    const Selection selected(own.Get(), font);
    DrawTextW(own.Get(), text, length, &extent, format | DT_CALCRECT);
  }
  const int advance = extent.right - extent.left;
  const int ink = InkWidth(own.Get(), font, text, length, format, advance);
  return advance > ink + 1 ? advance : ink + 1;
}

}  // namespace forms
