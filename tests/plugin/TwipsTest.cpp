// Twips to pixels at the DPIs of Windows' usual scales. At 96 DPI every
// figure of the dialog is a multiple of 15 twips, so only the other DPIs
// tell a conversion by the DPI from one that assumes 96.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// ---- The look-up of the DPI functions, against a user32 and a shcore played
// by the test: which of them each Windows has decides where the DPI comes from.

struct PlayedWindows {
  bool user32HasGetDpiForWindow = false;
  bool hasShcore = false;
  std::vector<std::string> loaded;  // each LoadLibraryExA: "name flags"
};
PlayedWindows played;

const auto kUser32 = reinterpret_cast<HMODULE>(0x7100);
const auto kShcore = reinterpret_cast<HMODULE>(0x7200);
UINT WINAPI PlayedGetDpiForWindow(HWND) { return 0; }
HRESULT WINAPI PlayedGetDpiForMonitor(HMONITOR, int, UINT*, UINT*) { return E_FAIL; }

HMODULE WINAPI PlayedModuleHandle(LPCSTR name) { return std::strcmp(name, "user32.dll") == 0 ? kUser32 : nullptr; }
HMODULE WINAPI PlayedLoadLibrary(LPCSTR name, HANDLE, DWORD flags) {
  std::string call = name;
  call += ' ';
  call += std::to_string(flags);
  played.loaded.push_back(call);
  return played.hasShcore && std::strcmp(name, "shcore.dll") == 0 ? kShcore : nullptr;
}
FARPROC WINAPI PlayedProcAddress(HMODULE module, LPCSTR name) {
  if (module == kUser32 && played.user32HasGetDpiForWindow && std::strcmp(name, "GetDpiForWindow") == 0) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&PlayedGetDpiForWindow));
  }
  if (module == kShcore && std::strcmp(name, "GetDpiForMonitor") == 0) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&PlayedGetDpiForMonitor));
  }
  return nullptr;
}

TEST(Twips, ShcoreIsLoadedFromTheSystemFolderOnlyWhereUser32CannotTellAWindowsDpi) {
  std::string fromSystem32 = "shcore.dll ";
  fromSystem32 += std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32);
  struct LookUpCase {
    const char* windows;
    bool getDpiForWindow, shcore;
    std::vector<std::string> loaded;
    bool windowDpi, monitorDpi;  // which of the two the form gets
  };
  const LookUpCase cases[] = {
      {"10 since 1607: shcore is not loaded at all", true, true, {}, true, false},
      {"8.1 and 10 before 1607", false, true, {fromSystem32}, false, true},
      {"7 and 8: no shcore", false, false, {fromSystem32}, false, false},
  };
  const forms::DpiLookUp lookUp{&PlayedModuleHandle, &PlayedLoadLibrary, &PlayedProcAddress};
  for (const LookUpCase& c : cases) {
    SCOPED_TRACE(c.windows);
    played = PlayedWindows{c.getDpiForWindow, c.shcore, {}};
    const forms::DpiFunctions f = forms::LookUpDpiFunctions(lookUp);
    EXPECT_EQ(played.loaded, c.loaded);
    EXPECT_EQ(f.GetDpiForWindow == &PlayedGetDpiForWindow, c.windowDpi);
    EXPECT_EQ(f.GetDpiForMonitor == &PlayedGetDpiForMonitor, c.monitorDpi);
  }
}

}  // namespace
