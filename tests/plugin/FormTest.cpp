// The forms layer's decisions where Wine answers as only one Windows would:
// the DPI functions each Windows has or lacks, the foreground that Windows
// may refuse, the work area beside a taskbar, and a label whose text is
// wider than its twips. A small form of its own, with the Win32 functions
// that it calls for these handed in by the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/MessageLoop.h"
#include "resources/ResourceIds.h"

namespace {

constexpr int kClientWidthTwips = 4335;
constexpr int kClientHeightTwips = 1305;

class TestForm : public forms::Form {
 public:
  TestForm(forms::MessageLoop& loop, const forms::FormFunctions& functions)
      : Form(loop, "ResumoraTestForm", "test form", kClientWidthTwips, kClientHeightTwips, functions) {}

 protected:
  void QueryUnload(std::int16_t, bool& Cancel) override { Cancel = true; }
  void FormUnload(std::int16_t) override { DestroyFormWindow(); }
};

SIZE ClientSize(HWND hWnd) {
  RECT client{};
  GetClientRect(hWnd, &client);
  return {client.right, client.bottom};
}

// ---- Stand-ins for the Win32 functions, and what they were asked ---------------
// Plain function pointers carry no state: the stand-ins write here.

struct Seen {
  std::vector<std::string> calls;
  HMONITOR monitor = nullptr;
  int monitorDpiType = -1;
  UINT adjustedForDpi = 0;
  HWND captionScaled = nullptr;
  int titleLengthAtCaptionScaling = -1;
  HWND foreground = nullptr;
  std::vector<FLASHWINFO> flashes;
};
Seen seen;

UINT WINAPI WindowAt168(HWND) {
  seen.calls.push_back("GetDpiForWindow");
  return 168;
}
HRESULT WINAPI MonitorAt216(HMONITOR monitor, int type, UINT* x, UINT* y) {
  seen.calls.push_back("GetDpiForMonitor");
  seen.monitor = monitor;
  seen.monitorDpiType = type;
  *x = *y = 216;
  return S_OK;
}
HRESULT WINAPI MonitorFails(HMONITOR monitor, int type, UINT*, UINT*) {
  seen.calls.push_back("GetDpiForMonitor");
  seen.monitor = monitor;
  seen.monitorDpiType = type;
  return E_INVALIDARG;
}
BOOL WINAPI AdjustForDpi(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  seen.adjustedForDpi = dpi;
  return AdjustWindowRectEx(rect, style, menu, exStyle);
}
int WINAPI MetricsForDpi(int index, UINT dpi) { return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), 96); }
DPI_AWARENESS_CONTEXT WINAPI ThreadPerMonitorV1() { return DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE; }
DPI_AWARENESS_CONTEXT WINAPI ThreadPerMonitorV2() { return DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; }
BOOL WINAPI SameContext(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b) { return a == b; }
BOOL WINAPI ScaleCaption(HWND hWnd) {
  seen.captionScaled = hWnd;
  // DefWindowProc's WM_NCCREATE sets the title: still none means "inside
  // WM_NCCREATE, before the default handling", as Windows asks.
  seen.titleLengthAtCaptionScaling = GetWindowTextLengthA(hWnd);
  return TRUE;
}
BOOL WINAPI ForegroundRefused(HWND hWnd) {
  seen.foreground = hWnd;
  return FALSE;
}
BOOL WINAPI ForegroundGranted(HWND hWnd) {
  seen.foreground = hWnd;
  return TRUE;
}
BOOL WINAPI RecordFlash(PFLASHWINFO info) {
  seen.flashes.push_back(*info);
  return TRUE;
}

// --------------------------------------------------------------------------------

class FormTest : public ::testing::Test {
 public:
  void SetUp() override { seen = Seen{}; }
  void TearDown() override { seen = Seen{}; }

  forms::MessageLoop loop_;
};

// What user32 and shcore have on each Windows (fakes at 168 and 216 DPI, so
// that no answer is the run's screen by chance), and what the form does with it.
forms::DpiFunctions Windows10Since1703() {
  forms::DpiFunctions f;
  f.GetDpiForWindow = &WindowAt168;
  f.AdjustWindowRectExForDpi = &AdjustForDpi;
  f.GetSystemMetricsForDpi = &MetricsForDpi;
  f.GetThreadDpiAwarenessContext = &ThreadPerMonitorV2;
  f.AreDpiAwarenessContextsEqual = &SameContext;
  f.EnableNonClientDpiScaling = &ScaleCaption;
  return f;
}
forms::DpiFunctions Windows10In1607() {
  forms::DpiFunctions f = Windows10Since1703();
  f.GetThreadDpiAwarenessContext = &ThreadPerMonitorV1;  // the manifest's V2 is unknown there
  return f;
}
forms::DpiFunctions Windows81() {
  forms::DpiFunctions f;
  f.GetDpiForMonitor = &MonitorAt216;
  return f;
}
forms::DpiFunctions Windows81MonitorFails() {
  forms::DpiFunctions f;
  f.GetDpiForMonitor = &MonitorFails;
  return f;
}
forms::DpiFunctions Windows7() { return {}; }

TEST_F(FormTest, EachWindowsTellsTheFormsDpiItsOwnWay) {
  const int screen = forms::ScreenDpi();
  struct DpiCase {
    const char* windows;
    forms::DpiFunctions (*functions)();
    int dpi;             // 0: the screen's
    bool asksMonitor;    // GetDpiForMonitor, for the window's own monitor
    bool scalesCaption;  // EnableNonClientDpiScaling in WM_NCCREATE
  };
  const DpiCase cases[] = {
      {"10 since 1703, per-monitor V2", &Windows10Since1703, 168, false, false},
      {"10 1607, per-monitor V1", &Windows10In1607, 168, false, true},
      {"8.1 and 10 before 1607: no GetDpiForWindow", &Windows81, 216, true, false},
      {"8.1, the monitor not answering", &Windows81MonitorFails, 0, true, false},
      {"7 and 8: no shcore either", &Windows7, 0, false, false},
  };
  for (const DpiCase& c : cases) {
    SCOPED_TRACE(c.windows);
    seen = Seen{};
    forms::FormFunctions functions;
    functions.dpi = c.functions();
    TestForm form(loop_, functions);
    ASSERT_NE(form.Handle(), nullptr);
    const int dpi = c.dpi ? c.dpi : screen;
    EXPECT_EQ(form.Dpi(), dpi);
    const SIZE client = ClientSize(form.Handle());
    EXPECT_EQ(client.cx, forms::TwipsToPixels(kClientWidthTwips, dpi));
    EXPECT_EQ(client.cy, forms::TwipsToPixels(kClientHeightTwips, dpi));
    if (c.asksMonitor) {
      EXPECT_EQ(seen.monitor, MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST));
      EXPECT_EQ(seen.monitorDpiType, 0) << "MDT_EFFECTIVE_DPI: the scale the user chose";
    } else {
      EXPECT_EQ(seen.monitor, nullptr) << "GetDpiForMonitor asked where the window tells its DPI";
    }
    if (functions.dpi.AdjustWindowRectExForDpi) {
      EXPECT_EQ(seen.adjustedForDpi, static_cast<UINT>(dpi)) << "the frame is not measured at the form's DPI";
    }
    if (c.scalesCaption) {
      EXPECT_EQ(seen.captionScaled, form.Handle());
      EXPECT_EQ(seen.titleLengthAtCaptionScaling, 0) << "not in WM_NCCREATE before its default handling";
    } else {
      EXPECT_EQ(seen.captionScaled, nullptr) << "EnableNonClientDpiScaling where it is not wanted";
    }
  }
}

// A WM_NCCREATE that another program sends to the form is no creation.
TEST_F(FormTest, AForgedCreationMessageScalesNoCaption) {
  forms::FormFunctions functions;
  functions.dpi = Windows10In1607();
  TestForm form(loop_, functions);
  ASSERT_EQ(seen.captionScaled, form.Handle());
  seen.captionScaled = nullptr;
  CREATESTRUCTA create{};
  SendMessageA(form.Handle(), WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
  EXPECT_EQ(seen.captionScaled, nullptr);
}

// Refused the foreground, the form asks for the user's attention until the
// user comes to it: its caption and taskbar button flash, and keep flashing
// while it is in the background (a flash of a few blinks is easily missed).
TEST_F(FormTest, ShownWithoutTheForegroundTheFormFlashesUntilTheUserComes) {
  struct ForegroundCase {
    const char* name;
    BOOL(WINAPI* setForeground)(HWND);
    bool flashes;
  };
  const ForegroundCase cases[] = {
      {"the foreground refused", &ForegroundRefused, true},
      {"the foreground granted", &ForegroundGranted, false},
  };
  for (const ForegroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen = Seen{};
    forms::FormFunctions functions;
    functions.SetForegroundWindow = c.setForeground;
    functions.FlashWindowEx = &RecordFlash;
    TestForm form(loop_, functions);
    form.Show();
    EXPECT_TRUE(form.IsShown());
    EXPECT_EQ(seen.foreground, form.Handle());
    if (!c.flashes) {
      EXPECT_TRUE(seen.flashes.empty());
      continue;
    }
    ASSERT_EQ(seen.flashes.size(), 1u);
    const FLASHWINFO& flash = seen.flashes[0];
    EXPECT_EQ(flash.cbSize, sizeof(FLASHWINFO));
    EXPECT_EQ(flash.hwnd, form.Handle());
    EXPECT_EQ(flash.dwFlags, static_cast<DWORD>(FLASHW_ALL | FLASHW_TIMERNOFG))
        << "caption and taskbar button (FLASHW_ALL), until the window comes to the front (FLASHW_TIMERNOFG)";
    EXPECT_EQ(flash.uCount, 0u);
    EXPECT_EQ(flash.dwTimeout, 0u) << "the caret's blink rate";
  }
}

// The work area as a test sets it, put back when the test ends.
class WorkArea {
 public:
  explicit WorkArea(const RECT& area) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved_, 0);
    set_ = SystemParametersInfoA(SPI_SETWORKAREA, 0, const_cast<RECT*>(&area), 0) != FALSE;
  }
  ~WorkArea() {
    if (set_) SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved_, 0);
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  bool Set() const { return set_; }

 private:
  RECT saved_{};
  bool set_ = false;
};

// Centred in what the taskbar leaves free, wherever the taskbar is.
TEST_F(FormTest, TheFirstShowCentresTheFormOnThePrimaryMonitorsWorkArea) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  struct TaskbarCase {
    const char* taskbar;
    RECT work;
  };
  const TaskbarCase cases[] = {
      {"at the bottom", {0, 0, width, height - 40}},
      {"at the top", {0, 40, width, height}},
      {"on the left", {120, 0, width, height}},
      {"on the right, and a toolbar at the top", {0, 30, width - 200, height}},
  };
  for (const TaskbarCase& c : cases) {
    SCOPED_TRACE(std::string("taskbar ") + c.taskbar);
    WorkArea area(c.work);
    ASSERT_TRUE(area.Set()) << "this Wine cannot set the work area";
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ASSERT_TRUE(EqualRect(&work, &c.work));
    TestForm form(loop_, forms::FormFunctions{});
    form.Show();
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    const int formWidth = window.right - window.left;
    const int formHeight = window.bottom - window.top;
    EXPECT_EQ(window.left, c.work.left + (c.work.right - c.work.left - formWidth) / 2);
    EXPECT_EQ(window.top, c.work.top + (c.work.bottom - c.work.top - formHeight) / 2);
  }
}

// A label's text that its twips cannot hold widens the label and the form by
// the same pixels; a text that fits changes no size. The other controls keep
// their places either way.
TEST_F(FormTest, ALabelTooNarrowForItsTextWidensWithItsForm) {
  const forms::TwipsRect labelTwips{90, 120, 900, 315};
  const forms::TwipsRect buttonTwips{2760, 825, 1455, 360};
  struct LabelCase {
    const wchar_t* text;
    bool fits;
  };
  const LabelCase cases[] = {
      {L"OK", true},
      {L"A text wider than sixty pixels", false},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text);
    TestForm form(loop_, forms::FormFunctions{});
    form.SetFont({"Tahoma", 8.25, FW_NORMAL, ANSI_CHARSET});
    forms::Label label;
    forms::CommandButton button;
    label.Create(form, 1, labelTwips, c.text);
    button.Create(form, 2, buttonTwips, L"OK");
    const int dpi = form.Dpi();
    const RECT twips = forms::TwipsToPixels(labelTwips, dpi);
    const RECT buttonAt = forms::TwipsToPixels(buttonTwips, dpi);
    RECT r{};
    GetWindowRect(label.Handle(), &r);
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    const int widening = (r.right - r.left) - (twips.right - twips.left);
    EXPECT_EQ(r.left, twips.left);
    EXPECT_EQ(r.top, twips.top);
    EXPECT_EQ(r.bottom - r.top, twips.bottom - twips.top);
    if (c.fits) {
      EXPECT_EQ(widening, 0) << "a label whose text fits keeps its twips";
    } else {
      EXPECT_GT(widening, 0);
    }
    const SIZE client = ClientSize(form.Handle());
    EXPECT_EQ(client.cx, forms::TwipsToPixels(kClientWidthTwips, dpi) + widening) << "the form widens by as much";
    EXPECT_EQ(client.cy, forms::TwipsToPixels(kClientHeightTwips, dpi));
    GetWindowRect(button.Handle(), &r);
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(EqualRect(&r, &buttonAt)) << "the button moved";

    // The text in the label's own font on the label's own DC: all of it fits.
    HDC dc = GetDC(label.Handle());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label.Handle(), WM_GETFONT, 0, 0)));
    const std::wstring text = c.text;
    int fit = 0;
    SIZE extent{};
    GetClientRect(label.Handle(), &r);
    GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), r.right, &fit, nullptr, &extent);
    SelectObject(dc, old);
    ReleaseDC(label.Handle(), dc);
    EXPECT_EQ(fit, static_cast<int>(text.size())) << "characters cut off at the label's edge";
  }
}

// The open list shows its entries whole, 8 of them, then scrolls: the plain
// control takes that from the window's height (its field, then the open
// list with its border), Common Controls 6 from CB_SETMINVISIBLE. At every
// DPI the run has, in the font the form gives it.
TEST_F(FormTest, TheOpenListShowsItsEntriesWholePlainAndThemed) {
  constexpr int kEntries = 8;
  const forms::ActivationContext themedControls(GetModuleHandleA(nullptr), RESUMORA_THEMED_CONTROLS_MANIFEST_ID);
  ASSERT_TRUE(themedControls) << "no themed controls' manifest in the test program";
  struct ListCase {
    const char* controls;
    const forms::ActivationContext* context;
  };
  const forms::ActivationContext plain;
  const ListCase cases[] = {{"plain", &plain}, {"themed (Common Controls 6)", &themedControls}};
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.controls);
    TestForm form(loop_, forms::FormFunctions{});
    form.SetFont({"Tahoma", 8.25, FW_NORMAL, ANSI_CHARSET});
    forms::DropDownList list;
    {
      const forms::ActivationContext::Scope scope(*c.context);
      list.Create(form, 1, {75, 375, 4140, 315}, kEntries);
    }
    ASSERT_NE(list.Handle(), nullptr);
    for (int i = 0; i < 13; ++i) list.Add(std::to_wstring(i));
    SetWindowPos(form.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SendMessageW(list.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageW(list.Handle(), CB_GETDROPPEDSTATE, 0, 0));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(list.Handle(), &info));
    RECT open{};
    GetClientRect(info.hwndList, &open);
    const LRESULT entry = SendMessageW(info.hwndList, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(entry, 0);
    EXPECT_EQ(open.bottom, kEntries * entry) << "the open list is " << open.bottom << " pixels high, entries " << entry;
    SendMessageW(list.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  }
}

}  // namespace
