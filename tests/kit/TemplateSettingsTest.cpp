// The template's settings window, driven in-process as a user drives it: it
// hands back on OK only what the user changed, shows an option that the host
// changes while it is open unless the user has changed that control, and
// never writes back the value it was opened with.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SettingsWindow.h"

namespace {

// The controls' IDs in SettingsWindow.cpp.
constexpr int kEnabledBox = 101;
constexpr int kNoteEdit = 102;

class Harness {
 public:
  HWND Control(int id) const { return GetDlgItem(window_.Handle(), id); }
  bool Visible() const { return IsWindowVisible(window_.Handle()) != FALSE; }

  void Open(const Options& current) { window_.Show(current); }
  void Host(const Options& current) { window_.HostChanged(current); }
  void ClickBox() { SendMessageW(Control(kEnabledBox), BM_CLICK, 0, 0); }
  void Type(const wchar_t* text) { SetWindowTextW(Control(kNoteEdit), text); }
  void Press(int id) { SendMessageW(Control(id), BM_CLICK, 0, 0); }
  void CloseBox() { SendMessageW(window_.Handle(), WM_CLOSE, 0, 0); }

  Options Shown() const {
    wchar_t note[256]{};
    GetWindowTextW(Control(kNoteEdit), note, 256);
    return {SendMessageW(Control(kEnabledBox), BM_GETCHECK, 0, 0) == BST_CHECKED, note};
  }
  const std::vector<OptionChanges>& Handed() const { return handed_; }
  HWND Window() const { return window_.Handle(); }

 private:
  std::vector<OptionChanges> handed_;
  SettingsWindow window_{[this](const OptionChanges& changes) { handed_.push_back(changes); }};
};

std::string Describe(const std::optional<bool>& enabled, const std::optional<std::wstring>& note) {
  std::string text = "enabled=";
  text += enabled ? (*enabled ? "1" : "0") : "-";
  text += " note=";
  if (note) {
    text += '"';
    text.append(note->begin(), note->end());
    text += '"';
  } else {
    text += '-';
  }
  return text;
}

struct Case {
  const char* name;
  std::function<void(Harness&)> play;   // from a window opened with {true, L"one"}
  std::optional<OptionChanges> handed;  // what OK handed back; none: no call at all
  Options shownAfter;                   // what the controls showed before OK or Cancel
};

TEST(TemplateSettings, HandsBackOnlyWhatTheUserChanged) {
  const Case cases[] = {
      {"nothing changed", [](Harness&) {}, std::nullopt, {true, L"one"}},
      {"the box", [](Harness& h) { h.ClickBox(); }, OptionChanges{false, std::nullopt}, {false, L"one"}},
      {"the note", [](Harness& h) { h.Type(L"two"); }, OptionChanges{std::nullopt, L"two"}, {true, L"two"}},
      {"changed and changed back", [](Harness& h) { h.ClickBox(), h.ClickBox(); }, std::nullopt, {true, L"one"}},
      {"the host's new values are shown, and not written back",
       [](Harness& h) {
         h.Host({false, L"host"});
       },
       std::nullopt,
       {false, L"host"}},
      {"the user's note stays over the host's; the host's box is shown",
       [](Harness& h) {
         h.Type(L"mine"), h.Host({false, L"host"});
       },
       OptionChanges{std::nullopt, L"mine"},
       {false, L"mine"}},
      {"the user's box stays over the host's; the host's note is shown",
       [](Harness& h) {
         h.ClickBox(), h.Host({true, L"host"});
       },
       OptionChanges{false, std::nullopt},
       {false, L"host"}},
      {"the user sets the host's old value after the host changed it",
       [](Harness& h) {
         h.Host({false, L"one"}), h.ClickBox();
       },
       OptionChanges{true, std::nullopt},
       {true, L"one"}},
      {"Configure again while open keeps the user's edit",
       [](Harness& h) {
         h.Type(L"mine"), h.Open({true, L"one"});
       },
       OptionChanges{std::nullopt, L"mine"},
       {true, L"mine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_NE(h.Control(kNoteEdit), nullptr);
    h.Open({true, L"one"});
    EXPECT_TRUE(h.Visible());
    c.play(h);
    const Options shown = h.Shown();
    EXPECT_EQ(Describe(shown.enabled, shown.note), Describe(c.shownAfter.enabled, c.shownAfter.note));
    h.Press(IDOK);
    EXPECT_FALSE(h.Visible()) << "OK hides the window";
    ASSERT_EQ(h.Handed().size(), c.handed ? 1u : 0u);
    if (c.handed) {
      EXPECT_EQ(Describe(h.Handed()[0].enabled, h.Handed()[0].note), Describe(c.handed->enabled, c.handed->note));
    }
  }
}

// Shown as a normal window, centred on the work area, with the focus on its
// first control, whatever show state the host started the plugin with (the
// window is shown with SetWindowPos, which that state never replaces: only
// Windows can show that, see the checklist).
TEST(TemplateSettings, ShowsCentredWithTheFocusOnItsFirstControl) {
  Harness h;
  h.Open({true, L"one"});
  EXPECT_TRUE(h.Visible());
  EXPECT_FALSE(IsIconic(h.Window()));
  EXPECT_EQ(GetFocus(), h.Control(kEnabledBox));
  RECT work{}, frame{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  GetWindowRect(h.Window(), &frame);
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);
}

// Cancel and the close box hand back nothing; the next Configure shows the
// plugin's values afresh, not the abandoned edit.
TEST(TemplateSettings, CancelAndCloseDropTheEdit) {
  const std::function<void(Harness&)> ways[] = {[](Harness& h) { h.Press(IDCANCEL); },
                                                [](Harness& h) { h.CloseBox(); }};
  for (const auto& leave : ways) {
    Harness h;
    h.Open({true, L"one"});
    h.Type(L"abandoned");
    h.ClickBox();
    leave(h);
    EXPECT_FALSE(h.Visible());
    EXPECT_TRUE(h.Handed().empty());
    h.Host({true, L"while hidden"});
    h.Open({true, L"while hidden"});
    const Options shown = h.Shown();
    EXPECT_EQ(Describe(shown.enabled, shown.note), Describe(true, std::wstring(L"while hidden")));
  }
}

// Per-monitor awareness: moved to a monitor of another DPI, Windows sends
// WM_DPICHANGED with that DPI and a rectangle for the window (Wine never
// does, so the test sends it as Windows would). The window takes the
// rectangle, and the controls and their font follow the new DPI.
TEST(TemplateSettings, LaysItselfOutAgainAtANewDpi) {
  Harness h;
  auto width = [](HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return r.right - r.left;
  };
  auto fontHeight = [](HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  };
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int okWidth = width(h.Control(IDOK));
  const int fontBefore = fontHeight(h.Control(IDOK));
  EXPECT_EQ(okWidth, MulDiv(80, dpi, 96));
  ASSERT_GT(fontBefore, 0);

  const int newDpi = dpi * 2;
  RECT suggested{40, 30, 40 + 700, 30 + 400};
  SendMessageW(h.Window(), WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  GetWindowRect(h.Window(), &now);
  EXPECT_EQ(now.left, suggested.left);
  EXPECT_EQ(now.top, suggested.top);
  EXPECT_EQ(now.right - now.left, 700);
  EXPECT_EQ(now.bottom - now.top, 400);
  EXPECT_EQ(width(h.Control(IDOK)), MulDiv(80, newDpi, 96));
  EXPECT_EQ(width(h.Control(kNoteEdit)), MulDiv(276, newDpi, 96));
  EXPECT_NEAR(fontHeight(h.Control(IDOK)), 2 * fontBefore, 1);
  EXPECT_EQ(SendMessageW(h.Control(kNoteEdit), WM_GETFONT, 0, 0), SendMessageW(h.Control(IDOK), WM_GETFONT, 0, 0));
}

}  // namespace
