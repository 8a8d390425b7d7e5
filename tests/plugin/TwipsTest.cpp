// Twips to pixels at the DPIs of Windows' usual scales. At 96 DPI every
// figure of the dialog is a multiple of 15 twips, so only the other DPIs
// tell a conversion by the DPI from one that assumes 96.
#include <gtest/gtest.h>

#include "forms/Twips.h"

namespace {

struct TwipsCase {
  int twips;
  int dpi;
  int pixels;
};

TEST(Twips, ConvertAtTheDpiRoundingHalvesAwayFromZero) {
  const TwipsCase cases[] = {
      {4335, 96, 289}, {4335, 120, 361}, {4335, 144, 434}, {4335, 192, 578},  // 433.5 rounds up
      {1305, 96, 87},  {1305, 120, 109}, {1305, 144, 131}, {1305, 192, 174},  // 108.75, 130.5
      {315, 96, 21},   {315, 120, 26},   {315, 144, 32},   {315, 192, 42},    // 26.25, 31.5
      {90, 96, 6},     {90, 120, 8},     {90, 144, 9},     {90, 192, 12},     // 7.5
      {1440, 96, 96},  {1440, 120, 120}, {1440, 144, 144}, {1440, 192, 192},  // one inch
      {0, 144, 0},     {7, 96, 0},       {8, 96, 1},       {-90, 120, -8},    // -7.5 rounds down
  };
  for (const TwipsCase& c : cases) {
    EXPECT_EQ(forms::TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi << " DPI";
  }
}

TEST(Twips, ARectangleKeepsItsWidthAndHeightRoundedOnTheirOwn) {
  struct RectCase {
    forms::TwipsRect twips;
    int dpi;
    RECT pixels;
  };
  const RectCase cases[] = {
      {{90, 120, 4230, 315}, 96, {6, 8, 288, 29}},
      {{90, 120, 4230, 315}, 120, {8, 10, 361, 36}},  // 7.5 + 352.5: 8 + 353, not 360
      {{2760, 825, 1455, 360}, 144, {276, 83, 422, 119}},
      {{2760, 825, 1455, 360}, 192, {368, 110, 562, 158}},
  };
  for (const RectCase& c : cases) {
    const RECT r = forms::TwipsToPixels(c.twips, c.dpi);
    SCOPED_TRACE(std::to_string(c.twips.left) + " at " + std::to_string(c.dpi) + " DPI");
    EXPECT_EQ(r.left, c.pixels.left);
    EXPECT_EQ(r.top, c.pixels.top);
    EXPECT_EQ(r.right, c.pixels.right);
    EXPECT_EQ(r.bottom, c.pixels.bottom);
  }
}

// A window's DPI is the screen's where Windows has no DPI per window, and
// a window of no DPI (no window) falls back to the screen's as well.
TEST(Twips, TheDpiOfNoWindowIsTheScreens) {
  EXPECT_EQ(forms::WindowDpi(nullptr), forms::ScreenDpi());
  EXPECT_GT(forms::ScreenDpi(), 0);
}

}  // namespace
