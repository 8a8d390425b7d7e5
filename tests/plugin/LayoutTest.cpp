// The dialog as laid out, read back from its live windows.
#include "PluginFixture.h"

#include <cstring>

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

class LayoutTest : public PluginTest {
 public:
  void SetUp() override {
    desktops_.names = {"Work", "Mail", "Music", "Games"};
    StartAndLoad();
    Notify(zelmik::NTF_CONFIGURE);
    RunLoopIdle();
  }
};

struct ControlCase {
  const char* name;
  HWND (*control)(const resumora::frmResumora&);
  const char* windowClass;
  RECT pixels;  // left, top, right, bottom at 96 DPI
};

TEST_F(LayoutTest, ClientAreaAndControlsSitAtTheirPixelsAt96Dpi) {
  const forms::ScreenDpi dpi = forms::ScreenDpi::Current();
  if (dpi.x != 96 || dpi.y != 96) GTEST_SKIP() << "the pixel figures are for 96 DPI, the screen has " << dpi.x;
  RECT client{};
  GetClientRect(FormWindow(), &client);
  EXPECT_EQ(client.right, 289);
  EXPECT_EQ(client.bottom, 87);

  const ControlCase cases[] = {
      {"lblUnlock", [](const resumora::frmResumora& f) { return f.lblUnlock().Handle(); }, "Static", {6, 8, 288, 29}},
      {"cmbUnlock", [](const resumora::frmResumora& f) { return f.cmbUnlock().Handle(); }, "ComboBox", {5, 25, 281, 46}},
      {"cmdOK", [](const resumora::frmResumora& f) { return f.cmdOK().Handle(); }, "Button", {184, 55, 281, 79}},
  };
  HWND previous = nullptr;
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = c.control(*form_);
    ASSERT_TRUE(IsWindow(control));
    EXPECT_EQ(GetParent(control), FormWindow());
    EXPECT_EQ(ClassOf(control), c.windowClass);
    const RECT r = ClientRectIn(FormWindow(), control);
    EXPECT_EQ(r.left, c.pixels.left);
    EXPECT_EQ(r.top, c.pixels.top);
    EXPECT_EQ(r.right - r.left, c.pixels.right - c.pixels.left);
    EXPECT_EQ(r.bottom - r.top, c.pixels.bottom - c.pixels.top)
        << "closed height as the system sizes it from the font";
    // Creation order is the tab order.
    EXPECT_EQ(GetWindow(control, GW_HWNDPREV), previous);
    previous = control;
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
  const forms::ScreenDpi dpi = forms::ScreenDpi::Current();
  for (HWND w : {FormWindow(), form_->lblUnlock().Handle(), form_->cmbUnlock().Handle(), form_->cmdOK().Handle()}) {
    SCOPED_TRACE(ClassOf(w));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfHeight, -MulDiv(825, dpi.y, 7200));  // 8.25 pt: 11 pixels at 96 DPI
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
