// The dialog as laid out, read back from its live windows, at the DPI of the
// run's screen (the suite runs this file at 96, 120, 144 and 192 DPI).
#include "PluginFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

RECT ClientRectIn(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string ClassOf(HWND hWnd) {
  char name[64]{};
  GetClassNameA(hWnd, name, sizeof name);
  return name;
}

std::wstring TextOf(HWND hWnd) {
  wchar_t text[128]{};
  GetWindowTextW(hWnd, text, 128);
  return text;
}

// In pixels, relative to the client area; height -1: not compared (the
// drop-down list's closed height is the system's, from the font; at 96 DPI
// it is the layout's 21 pixels under Wine's Tahoma).
struct PixelRect {
  int left, top, width, height;
};

// The layout's twips at each DPI: 4335 x 1305 for the client area; the
// label 90, 120, 4230 x 315; the list 75, 375, 4140; OK 2760, 825,
// 1455 x 360; Tahoma 8.25 pt. Halves round away from zero. Where the
// label's text needs more than its width, the label and the client area
// are wider by the same pixels (LabelWidening).
struct DpiRow {
  int dpi;
  SIZE client;
  PixelRect label, list, ok;
  LONG fontHeight;  // LOGFONT's lfHeight
};

const DpiRow kDpiRows[] = {
    {96, {289, 87}, {6, 8, 282, 21}, {5, 25, 276, 21}, {184, 55, 97, 24}, -11},
    {120, {361, 109}, {8, 10, 353, 26}, {6, 31, 345, -1}, {230, 69, 121, 30}, -14},
    {144, {434, 131}, {9, 12, 423, 32}, {8, 38, 414, -1}, {276, 83, 146, 36}, -17},
    {192, {578, 174}, {12, 16, 564, 42}, {10, 50, 552, -1}, {368, 110, 194, 48}, -22},
};

const DpiRow* RowFor(int dpi) {
  for (const DpiRow& row : kDpiRows) {
    if (row.dpi == dpi) return &row;
  }
  return nullptr;
}

// The DPI this run was started for (the suite sets it), else the screen's.
int RunDpi() {
  const char* expected = std::getenv("RESUMORA_EXPECT_DPI");
  return expected ? std::atoi(expected) : forms::ScreenDpi();
}

struct ControlCase {
  const char* name;
  HWND (*control)(const resumora::frmResumora&);
  const char* windowClass;
  PixelRect DpiRow::*pixels;
};

const ControlCase kControls[] = {
    {"lblUnlock", [](const resumora::frmResumora& f) { return f.lblUnlock().Handle(); }, "Static", &DpiRow::label},
    {"cmbUnlock", [](const resumora::frmResumora& f) { return f.cmbUnlock().Handle(); }, "ComboBox", &DpiRow::list},
    {"cmdOK", [](const resumora::frmResumora& f) { return f.cmdOK().Handle(); }, "Button", &DpiRow::ok},
};

// The label's drawing, as WM_PRINTCLIENT paints it into a bitmap of its size.
struct LabelInk {
  int lineHeight = 0;     // the font's text height
  int lowestInkRow = -1;  // -1: nothing drawn
  int rightmostInk = -1;
  int width = 0;
};

// A 32-bit bitmap whose rows run from the top, and its pixels in `bits`.
HBITMAP TopDownBitmap(HDC dc, int width, int height, void*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

LabelInk InkOf(HWND label) {
  LabelInk ink;
  RECT client{};
  GetClientRect(label, &client);
  ink.width = client.right;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = TopDownBitmap(dc, client.right, client.bottom, bits);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ink.lineHeight = tm.tmHeight;
  SelectObject(dc, oldFont);
  SendMessageA(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // The background is the colour most pixels have.
  std::map<std::uint32_t, int> counts;
  for (int i = 0; i < client.right * client.bottom; ++i) ++counts[pixels[i] & 0xFFFFFF];
  std::uint32_t background = 0;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) most = count, background = colour;
  }
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      if ((pixels[y * client.right + x] & 0xFFFFFF) == background) continue;
      ink.lowestInkRow = y;
      if (x > ink.rightmostInk) ink.rightmostInk = x;
    }
  }
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ink;
}

// What the label's text needs to be seen whole, in the label's font: its
// characters' advances on the label's own DC, and the columns that TextOut
// really inks (under Wine the two differ by several pixels either way).
int TextNeeds(HWND label) {
  const std::wstring text = TextOf(label);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
  HDC own = GetDC(label);
  HGDIOBJ old = SelectObject(own, font);
  SIZE extent{};
  GetTextExtentPoint32W(own, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(own, old);
  HDC dc = CreateCompatibleDC(own);
  const int width = 2 * extent.cx + 50, height = 100;
  void* bits = nullptr;
  HBITMAP bitmap = TopDownBitmap(dc, width, height, bits);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  int ink = 0;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) ink = std::max(ink, x + 1);
    }
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(label, own);
  return std::max<int>(extent.cx, ink);
}

class LayoutCheck : public PluginTest {
 public:
  void SetUp() override {
    desktops_.names = {"Work", "Mail", "Music", "Games"};
    StartAndLoad();
  }
  void Configure() {
    Notify(zelmik::NTF_CONFIGURE);
    RunLoopIdle();
  }

  // Client area, controls and font against one row of the table.
  // The label has its figures where its text fits in them, else it is as
  // wide as its text needs (and one blank column after the ink); the client
  // area widens by as much as the label.
  void ExpectLaidOutAs(const DpiRow& row) {
    HWND label = form_->lblUnlock().Handle();
    ASSERT_TRUE(IsWindow(label));
    const int labelWidth = ClientRectIn(FormWindow(), label).right - ClientRectIn(FormWindow(), label).left;
    const int needs = TextNeeds(label);
    if (needs < row.label.width) {
      EXPECT_EQ(labelWidth, row.label.width) << "the text fits, yet the label is not as laid out";
    } else {
      EXPECT_GE(labelWidth, needs) << "the label is narrower than its text at " << row.dpi << " DPI";
      EXPECT_LE(labelWidth, needs + 1) << "the label is wider than its text needs";
    }
    const int widening = labelWidth - row.label.width;
    RECT client{};
    GetClientRect(FormWindow(), &client);
    EXPECT_EQ(client.right, row.client.cx + widening) << "client width at " << row.dpi << " DPI";
    EXPECT_EQ(client.bottom, row.client.cy) << "client height at " << row.dpi << " DPI";
    HWND previous = nullptr;
    for (const ControlCase& c : kControls) {
      SCOPED_TRACE(c.name);
      HWND control = c.control(*form_);
      ASSERT_TRUE(IsWindow(control));
      EXPECT_EQ(GetParent(control), FormWindow());
      EXPECT_EQ(ClassOf(control), c.windowClass);
      const PixelRect& expected = row.*c.pixels;
      const RECT r = ClientRectIn(FormWindow(), control);
      EXPECT_EQ(r.left, expected.left);
      EXPECT_EQ(r.top, expected.top);
      if (c.pixels != &DpiRow::label) {
        EXPECT_EQ(r.right - r.left, expected.width);
      }
      if (expected.height >= 0) {
        EXPECT_EQ(r.bottom - r.top, expected.height);
      }
      // Creation order is the tab order.
      EXPECT_EQ(GetWindow(control, GW_HWNDPREV), previous);
      previous = control;
      LOGFONTA lf{};
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
      ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
      EXPECT_EQ(lf.lfHeight, row.fontHeight) << "Tahoma 8.25 pt at " << row.dpi << " DPI";
    }
    EXPECT_EQ(GetWindow(previous, GW_HWNDNEXT), nullptr) << "the form has these three children only";
  }
};

class LayoutTest : public LayoutCheck {
 public:
  void SetUp() override {
    LayoutCheck::SetUp();
    Configure();
  }
};

// The DPI that Windows tells for the form's window, played: under Wine every
// window has the screen's, whatever monitor it is on.
int playedWindowDpi = 0;
UINT WINAPI PlayedWindowDpi(HWND) { return static_cast<UINT>(playedWindowDpi); }

class LazyLayoutTest : public LayoutCheck {
 public:
  void SetUp() override {
    playedWindowDpi = RunDpi();
    formFunctions_.dpi = forms::SystemDpiFunctions();
    formFunctions_.dpi.GetDpiForWindow = &PlayedWindowDpi;
    LayoutCheck::SetUp();
  }
  // Another DPI than the run's.
  static const DpiRow& OtherRow() { return kDpiRows[RunDpi() == 144 ? 0 : 2]; }
};

// The dialog's controls are made by the first Configure, at the DPI the form
// has then: a DPI change while the form was still empty counts.
TEST_F(LazyLayoutTest, ControlsMadeAfterADpiChangeAreLaidOutAtTheNewDpi) {
  const DpiRow& row = OtherRow();
  ASSERT_EQ(GetWindow(FormWindow(), GW_CHILD), nullptr) << "no controls before the first Configure";
  playedWindowDpi = row.dpi;
  RECT suggested{20, 20, 200, 100};
  SendMessageA(FormWindow(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(row.dpi, row.dpi),
               reinterpret_cast<LPARAM>(&suggested));
  RECT client{};
  GetClientRect(FormWindow(), &client);
  EXPECT_EQ(client.right, row.client.cx) << "the empty form is sized for the new DPI";
  EXPECT_EQ(client.bottom, row.client.cy);
  Configure();
  ExpectLaidOutAs(row);
}

// A hidden form may miss its monitor's DPI change (a scale changed in the
// settings, the monitor it was left on unplugged): each show asks the window
// again, the first one and every later one.
TEST_F(LazyLayoutTest, EachShowLaysTheDialogOutAtTheDpiItsWindowHasNow) {
  const DpiRow* start = RowFor(RunDpi());
  ASSERT_NE(start, nullptr);
  const DpiRow& other = OtherRow();
  struct ShowCase {
    const char* name;
    const DpiRow* before;  // shown and hidden at this DPI first; null: never shown
  };
  const ShowCase cases[] = {{"the first show", nullptr}, {"a show after the dialog was hidden", start}};
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) {
      playedWindowDpi = c.before->dpi;
      Configure();
      ExpectLaidOutAs(*c.before);
      SendMessageA(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
      ASSERT_FALSE(IsWindowVisible(FormWindow()));
    }
    playedWindowDpi = other.dpi;
    Configure();
    EXPECT_EQ(form_->Dpi(), other.dpi);
    ExpectLaidOutAs(other);
    SendMessageA(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    playedWindowDpi = start->dpi;
    Configure();
    ExpectLaidOutAs(*start);
    SendMessageA(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

// Before a move to a monitor of another DPI, Windows 10 1703 and later ask
// what size the window will have there: the answer is the size that the
// layout then really gives (the label widens to its text, so it is not the
// present size in proportion). Only this thread's own question is answered.
TEST_F(LayoutTest, TheSizeAskedForAnotherDpiIsTheSizeTheLayoutGivesThere) {
  const int start = RunDpi();
  const DWORD style = static_cast<DWORD>(GetWindowLongA(FormWindow(), GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(FormWindow(), GWL_EXSTYLE));
  for (const DpiRow& row : kDpiRows) {
    SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(row.dpi) + " DPI");
    SIZE fromOutside{1, 2};
    EXPECT_EQ(SendFromOutside(FormWindow(), 0x02E4 /* WM_GETDPISCALEDSIZE */, row.dpi,
                              reinterpret_cast<LPARAM>(&fromOutside)),
              FALSE);
    EXPECT_EQ(fromOutside.cx, 1) << "another thread's pointer written to";
    EXPECT_EQ(fromOutside.cy, 2);
    RECT window{};
    GetWindowRect(FormWindow(), &window);
    SIZE answer{window.right - window.left, window.bottom - window.top};
    ASSERT_EQ(SendMessageA(FormWindow(), 0x02E4, row.dpi, reinterpret_cast<LPARAM>(&answer)), TRUE);
    RECT frame{};
    forms::AdjustWindowRectForDpi(frame, style, exStyle, row.dpi);
    RECT suggested{40, 30, 40 + answer.cx, 30 + answer.cy};
    SendMessageA(FormWindow(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(row.dpi, row.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    ExpectLaidOutAs(row);
    RECT client{};
    GetClientRect(FormWindow(), &client);
    EXPECT_EQ(answer.cx - (frame.right - frame.left), client.right) << "the answer's client width";
    EXPECT_EQ(answer.cy - (frame.bottom - frame.top), client.bottom) << "the answer's client height";
  }
  for (const WPARAM noScreensDpi : {WPARAM{47}, WPARAM{481}, WPARAM{0}}) {
    SIZE unchanged{1, 2};
    EXPECT_EQ(SendMessageA(FormWindow(), 0x02E4, noScreensDpi, reinterpret_cast<LPARAM>(&unchanged)), FALSE);
    EXPECT_EQ(unchanged.cx, 1) << noScreensDpi << " DPI";
  }
  EXPECT_EQ(SendMessageA(FormWindow(), 0x02E4, start, 0), FALSE) << "no SIZE to write to";
}

TEST_F(LayoutTest, ClientAreaAndControlsSitAtTheirTwipsAtTheScreensDpi) {
  const int dpi = RunDpi();
  ASSERT_EQ(forms::ScreenDpi(), dpi) << "the run's screen is not the DPI it was started for";
  ASSERT_EQ(form_->Dpi(), dpi);
  ASSERT_EQ(forms::WindowDpi(FormWindow()), dpi);
  const DpiRow* row = RowFor(dpi);
  ASSERT_NE(row, nullptr) << "no layout figures for " << dpi << " DPI";
  ExpectLaidOutAs(*row);
}

// The whole label is seen, on one line that the list below does not hide:
// a text cut at the label's edge leaves ink in its last pixel column.
void ExpectWholeLabel(HWND form, HWND label, HWND list) {
  const LabelInk ink = InkOf(label);
  ASSERT_GE(ink.lowestInkRow, 0) << "the label draws nothing";
  EXPECT_LT(ink.lowestInkRow, ink.lineHeight) << "ink below the label's first line: the text wrapped";
  EXPECT_LT(ink.rightmostInk, ink.width - 1) << "ink in the label's last column: its text is cut";
  const RECT labelRect = ClientRectIn(form, label);
  const RECT listRect = ClientRectIn(form, list);
  EXPECT_LE(labelRect.top + ink.lineHeight, listRect.top) << "the list covers part of the label's line";
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_LE(labelRect.right, client.right) << "the label reaches past the form's edge";
}

TEST_F(LayoutTest, TheLabelsWholeTextIsSeenOnOneLineAboveTheList) {
  HWND label = form_->lblUnlock().Handle();
  ExpectWholeLabel(FormWindow(), label, form_->cmbUnlock().Handle());
  const LabelInk ink = InkOf(label);

  // What the text needs against what the label has.
  const std::wstring text = TextOf(label);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  int fit = 0;
  SIZE unused{};
  GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), ink.width, &fit, nullptr, &unused);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  std::printf("label at %d DPI: text %ld px in %d px of label, ink to x=%d, %d of %u characters whole: \"%ls\"\n",
              form_->Dpi(), extent.cx, ink.width, ink.rightmostInk, fit, static_cast<unsigned>(text.size()),
              text.substr(0, static_cast<std::size_t>(fit)).c_str());
  EXPECT_EQ(fit, static_cast<int>(text.size())) << "characters cut off at the label's edge";
  EXPECT_EQ(GetWindowLongA(label, GWL_STYLE) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
}

// A monitor of another DPI: the same children, font and client area as a
// start at that DPI (the window rectangle itself may differ: under Wine the
// frame stays at the process's DPI), at the position Windows suggests.
TEST_F(LayoutTest, ADpiChangeLaysTheDialogOutAsAStartAtThatDpi) {
  const int start = RunDpi();
  for (const DpiRow& row : kDpiRows) {
    if (row.dpi == start) continue;
    SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(row.dpi) + " DPI");
    RECT suggested{40, 30, 40 + row.client.cx + 20, 30 + row.client.cy + 40};
    SendMessageA(FormWindow(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(row.dpi, row.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form_->Dpi(), row.dpi);
    ExpectLaidOutAs(row);
    RECT window{};
    GetWindowRect(FormWindow(), &window);
    EXPECT_EQ(window.left, suggested.left);
    EXPECT_EQ(window.top, suggested.top);
    EXPECT_EQ(SendMessageA(FormWindow(), WM_GETFONT, 0, 0), SendMessageA(form_->cmdOK().Handle(), WM_GETFONT, 0, 0))
        << "the form and its controls share the new font";
    ExpectWholeLabel(FormWindow(), form_->lblUnlock().Handle(), form_->cmbUnlock().Handle());
  }
  const DpiRow* back = RowFor(start);
  ASSERT_NE(back, nullptr);
  RECT suggested{10, 10, 300, 200};
  SendMessageA(FormWindow(), 0x02E0, MAKEWPARAM(start, start), reinterpret_cast<LPARAM>(&suggested));
  ExpectLaidOutAs(*back);
}

// Any program can send WM_DPICHANGED, with any numbers and any pointer.
TEST_F(LayoutTest, AForgedDpiChangeNeitherFaultsNorBreaksTheLayout) {
  const DpiRow* row = RowFor(RunDpi());
  ASSERT_NE(row, nullptr);
  struct Forged {
    const char* name;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Forged cases[] = {
      {"a rectangle that points nowhere", MAKEWPARAM(row->dpi, row->dpi), 0x10},
      {"no rectangle", MAKEWPARAM(row->dpi, row->dpi), 0},
      {"DPI 0", 0, 0},
      {"DPI 65535", MAKEWPARAM(0xFFFF, 0xFFFF), 0},
  };
  for (const Forged& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendFromOutside(FormWindow(), 0x02E0, c.wParam, c.lParam), 0);
    EXPECT_EQ(form_->Dpi(), row->dpi);
    ExpectLaidOutAs(*row);
  }
}

// Windows' scales run from 50 % (48 DPI) to 500 % (480 DPI): a move to
// either end lays the dialog out again, a DPI just outside is no screen's
// and changes nothing.
TEST_F(LayoutTest, TheDpisOfWindowsScalesAndNoOthersReLayOutTheDialog) {
  const int start = RunDpi();
  const DpiRow* row = RowFor(start);
  ASSERT_NE(row, nullptr);
  struct BoundCase {
    int dpi;
    bool laysOut;
    PixelRect ok;  // OK at that DPI, when laid out
    LONG fontHeight;
  };
  const BoundCase cases[] = {
      {48, true, {92, 28, 49, 12}, -6},
      {480, true, {920, 275, 485, 120}, -55},
      {47, false, {}, 0},
      {481, false, {}, 0},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " DPI");
    RECT suggested{10, 10, 300, 200};
    SendMessageA(FormWindow(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    if (!c.laysOut) {
      EXPECT_EQ(form_->Dpi(), start);
      ExpectLaidOutAs(*row);
      continue;
    }
    EXPECT_EQ(form_->Dpi(), c.dpi);
    HWND ok = form_->cmdOK().Handle();
    const RECT r = ClientRectIn(FormWindow(), ok);
    EXPECT_EQ(r.left, c.ok.left);
    EXPECT_EQ(r.top, c.ok.top);
    EXPECT_EQ(r.right - r.left, c.ok.width);
    EXPECT_EQ(r.bottom - r.top, c.ok.height);
    LOGFONTA lf{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(ok, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, c.fontHeight);
    SendMessageA(FormWindow(), 0x02E0, MAKEWPARAM(start, start), reinterpret_cast<LPARAM>(&suggested));
    ExpectLaidOutAs(*row);
  }
}

TEST_F(LayoutTest, FormAndControlStyles) {
  const LONG style = GetWindowLongA(FormWindow(), GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_EQ(GetWindow(FormWindow(), GW_OWNER), nullptr) << "modeless, without an owner";
  EXPECT_EQ(GetParent(FormWindow()), nullptr);
  EXPECT_EQ(TextOf(FormWindow()), L"Resumora - Zelmik");

  HWND label = form_->lblUnlock().Handle();
  EXPECT_EQ(TextOf(label), L"Switch to this desktop when the computer is unlocked:");
  EXPECT_FALSE(GetWindowLongA(label, GWL_STYLE) & WS_TABSTOP);

  HWND list = form_->cmbUnlock().Handle();
  const LONG listStyle = GetWindowLongA(list, GWL_STYLE);
  EXPECT_EQ(listStyle & 3, CBS_DROPDOWNLIST) << "list-only: nothing can be typed";
  EXPECT_FALSE(listStyle & CBS_SORT);
  EXPECT_TRUE(listStyle & WS_TABSTOP);

  HWND ok = form_->cmdOK().Handle();
  const LONG okStyle = GetWindowLongA(ok, GWL_STYLE);
  EXPECT_EQ(okStyle & BS_TYPEMASK, BS_PUSHBUTTON) << "not the default button";
  EXPECT_TRUE(okStyle & WS_TABSTOP);
  EXPECT_EQ(TextOf(ok), L"OK");
  for (HWND control : {label, list, ok}) {
    EXPECT_NE(GetDlgCtrlID(control), IDOK);
    EXPECT_NE(GetDlgCtrlID(control), IDCANCEL);
  }
  EXPECT_EQ(SendMessageA(FormWindow(), DM_GETDEFID, 0, 0), 0) << "no default button";
}

TEST_F(LayoutTest, FormAndControlsUseTahoma825) {
  const int dpi = form_->Dpi();
  for (HWND w : {FormWindow(), form_->lblUnlock().Handle(), form_->cmbUnlock().Handle(), form_->cmdOK().Handle()}) {
    SCOPED_TRACE(ClassOf(w));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfHeight, -MulDiv(825, dpi, 7200));  // 8.25 pt: 11 pixels at 96 DPI
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
  }
}

int CALLBACK NoteFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool TahomaInstalled() {
  LOGFONTA query{};
  query.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(query.lfFaceName, "Tahoma");
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &query, &NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

TEST_F(LayoutTest, TheFormIsDrawnWithTahomaNotASubstitute) {
  if (!TahomaInstalled()) GTEST_SKIP() << "no Tahoma in this Wine prefix (copy fonts-wine's tahoma.ttf to its Fonts)";
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, reinterpret_cast<HGDIOBJ>(SendMessageA(FormWindow(), WM_GETFONT, 0, 0)));
  char face[LF_FACESIZE]{};
  GetTextFaceA(screen, LF_FACESIZE, face);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  EXPECT_STREQ(face, "Tahoma");
}

}  // namespace
}  // namespace plugin_tests
