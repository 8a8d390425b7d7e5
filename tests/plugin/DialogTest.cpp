// The desktop selection dialog, driven through its windows as a person
// would: the list, the button, the keyboard, the close box.
#include "PluginFixture.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "WindowSpy.h"
#include "resources/ResourceIds.h"
#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

using Names = std::vector<std::string>;

class DialogTest : public PluginTest {
 public:
  void SetUp() override {
    desktops_.names = {"Work", "Mail", "Music", "Games"};
    StartAndLoad(5);
  }

  void Configure() {
    Notify(zelmik::NTF_CONFIGURE);
    RunLoopIdle();
  }
  void SetUnlockDesktop(std::int32_t value) { SendOption(1, value); }

  HWND List() const { return form_->cmbUnlock().Handle(); }
  HWND OK() const { return form_->cmdOK().Handle(); }
  std::vector<std::wstring> Entries() const {
    std::vector<std::wstring> entries;
    for (int i = 0; i < form_->cmbUnlock().Count(); ++i) entries.push_back(form_->cmbUnlock().Text(i));
    return entries;
  }
  int Selected() const { return form_->cmbUnlock().SelectedIndex(); }
  bool Shown() const { return IsWindowVisible(FormWindow()) != FALSE; }
  // The windows that any other program can find and send messages to.
  struct Target {
    const char* name;
    HWND target;
  };
  std::vector<Target> TopLevelWindows() const {
    return {{"form", FormWindow()}, {"application window", app_.Handle()}};
  }

  // Picks an entry with the mouse: the list tells its form, as Windows does.
  void Choose(int entry) {
    SendMessageW(List(), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(FormWindow(), WM_COMMAND, MAKEWPARAM(resumora::kIdList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(List()));
  }
  void ClickOK() {
    SendMessageW(OK(), BM_CLICK, 0, 0);
    RunLoopIdle();
  }
  // A key pressed while `target` has the focus, through the real loop.
  void PressKey(HWND target, UINT vk, bool alt = false) {
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    const LPARAM altBit = alt ? (1 << 29) : 0;
    PostMessageW(target, down, vk, 1 | altBit);
    PostMessageW(target, up, vk, 1 | altBit | (1 << 30) | (1u << 31));
    RunLoopIdle();
  }
  // Shift+Tab: the dialog manager reads the Shift key's state, which a
  // posted key does not set.
  void PressShiftTab(HWND target) {
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PressKey(target, VK_TAB);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  }
  void Focus(HWND control) {
    SetFocus(control);
    ASSERT_EQ(GetFocus(), control);
  }
  bool ListOpen() const { return SendMessageW(List(), CB_GETDROPPEDSTATE, 0, 0) != FALSE; }
};

std::vector<std::wstring> Wide(std::initializer_list<const wchar_t*> items) { return {items.begin(), items.end()}; }

struct ListCase {
  const char* name;
  Names desktops;
  LRESULT countAnswer;  // -1: the number of names
  std::int32_t unlockDesktop;
  std::vector<std::wstring> entries;
  int selected;
};

TEST_F(DialogTest, ConfigureListsTheHostsDesktopsInOrderAndSelectsUnlockDesktop) {
  const auto four = Wide({L"(none)", L"Work", L"Mail", L"Music", L"Games"});
  const ListCase cases[] = {
      {"desktop 2 is the third entry", {"Work", "Mail", "Music", "Games"}, -1, 2, four, 2},
      {"none", {"Work", "Mail", "Music", "Games"}, -1, 0, four, 0},
      {"the last desktop", {"Work", "Mail", "Music", "Games"}, -1, 4, four, 4},
      {"beyond the count selects nothing", {"Work", "Mail", "Music", "Games"}, -1, 6, four, -1},
      {"minus one selects nothing", {"Work", "Mail", "Music", "Games"}, -1, -1, four, -1},
      {"negative selects nothing", {"Work", "Mail", "Music", "Games"}, -1, -32768, four, -1},
      {"no desktops", {}, -1, 0, Wide({L"(none)"}), 0},
      {"no desktops, desktop 1 chosen", {}, -1, 1, Wide({L"(none)"}), -1},
      {"an empty name keeps its place", {"Work", "", "Music"}, -1, 3, Wide({L"(none)", L"Work", L"", L"Music"}), 3},
      {"a negative count lists nothing and selects nothing", {"Work"}, -3, 0, Wide({L"(none)"}), -1},
      {"a count beyond 16 bits lists nothing", {"Work"}, 40000, 0, Wide({L"(none)"}), 0},
      {"a count beyond 16 bits, desktop 1 chosen", {"Work"}, 40000, 1, Wide({L"(none)"}), -1},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    desktops_.names = c.desktops;
    desktops_.countAnswer = c.countAnswer;
    SetUnlockDesktop(c.unlockDesktop);
    const std::size_t before = RequestCount();
    Configure();
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(Selected(), c.selected)
        << "the selected entry is UnlockDesktop when 0 <= UnlockDesktop <= the desktop count, and none otherwise";
    EXPECT_TRUE(Shown());

    Names expected = {"MSG_GETDESKTOPCOUNT"};
    for (std::size_t i = 1; i < c.entries.size(); ++i) expected.push_back("CD_GETDESKTOPNAME " + std::to_string(i));
    EXPECT_EQ(Describe(RequestsFrom(before)), expected);
    EXPECT_EQ(form_->UnlockDesktop(), c.unlockDesktop) << "showing the dialog changes nothing";
  }
}

struct OkCase {
  const char* name;
  std::int32_t unlockDesktop;
  int choose;  // entry to choose before OK; -2: leave the list as it is
  std::int16_t stored;
};

TEST_F(DialogTest, OKAlwaysStoresTheSelectedEntryThenSavesAndHides) {
  const OkCase cases[] = {
      {"desktop 3 chosen", 2, 3, 3},
      {"unchanged selection is stored again", 2, -2, 2},
      {"(none) chosen", 2, 0, 0},
      {"nothing selected stores -1", 6, -2, -1},
      {"negative and untouched stores -1", -5, -2, -1},
      {"(none) kept", 0, -2, 0},
  };
  for (const OkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUnlockDesktop(c.unlockDesktop);
    Configure();
    if (c.choose != -2) Choose(c.choose);
    const std::size_t before = RequestCount();
    ClickOK();
    EXPECT_EQ(Describe(RequestsFrom(before)),
              (Names{"CD_SETOPTION id=1 value=" + std::to_string(c.stored), "MSG_SAVESETTINGS"}));
    EXPECT_EQ(form_->UnlockDesktop(), c.stored);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(form_->IsLoaded());
  }
}

TEST_F(DialogTest, TheChoiceConfirmedWithOKIsTheDesktopOfTheNextUnlock) {
  SetUnlockDesktop(2);
  Configure();
  Choose(3);
  ClickOK();
  const std::size_t before = RequestCount();
  SendFromOutside(FormWindow(), WM_WTSSESSION_CHANGE, 8, 1);
  const auto requests = RequestsFrom(before);
  ASSERT_EQ(Describe(requests), Names{"MSG_SWITCHDESKTOP wParam=0x00050000 desktop=3"});
}

TEST_F(DialogTest, ChoosingWithTheKeyboardAndConfirming) {
  SetUnlockDesktop(1);
  Configure();
  Focus(List());
  PressKey(List(), VK_DOWN);
  EXPECT_EQ(Selected(), 2);
  ClickOK();
  EXPECT_EQ(form_->UnlockDesktop(), 2);
}

struct CloseCase {
  const char* name;
  std::function<void(DialogTest&)> close;
};

TEST_F(DialogTest, ClosingByHandStoresNothingAndOnlyHides) {
  const CloseCase cases[] = {
      {"close box",
       [](DialogTest& t) {
         PostMessageW(t.FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
         t.RunLoopIdle();
       }},
      {"Alt+F4 on the list",
       [](DialogTest& t) {
         t.Focus(t.List());
         t.PressKey(t.List(), VK_F4, true);
       }},
      {"Alt+F4 on the button",
       [](DialogTest& t) {
         t.Focus(t.OK());
         t.PressKey(t.OK(), VK_F4, true);
       }},
      {"system menu's Close, with the low bits that the system keeps",
       [](DialogTest& t) { t.SendFromOutside(t.FormWindow(), WM_SYSCOMMAND, SC_CLOSE | 0x3); }},
  };
  SetUnlockDesktop(2);
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Configure();
    Choose(3);
    const std::size_t before = RequestCount();
    c.close(*this);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(form_->IsLoaded());
    EXPECT_TRUE(IsWindow(FormWindow()));
    EXPECT_TRUE(RequestsFrom(before).empty()) << ::testing::PrintToString(Describe(RequestsFrom(before)));
    EXPECT_EQ(form_->UnlockDesktop(), 2);
    Configure();
    EXPECT_EQ(Selected(), 2) << "the next Configure selects the stored value again";
    ClickOK();
  }
}

// Keys as in any Windows dialog without a default or a cancel button: Enter
// and Space click the focused push button, exactly as the mouse does; Enter
// and Esc anywhere else mean nothing to the dialog, and inside the open
// drop-down list they close it as the list always does.
enum class KeyEffect { Nothing, ClicksOK, ClosesTheList };

struct KeyCase {
  const char* name;
  bool onOK;  // else on the list
  bool listOpen;
  UINT key;
  KeyEffect effect;
};

TEST_F(DialogTest, EnterAndSpaceOnOKClickItOtherwiseEnterAndEscDoNothing) {
  const KeyCase cases[] = {
      {"Enter on the list", false, false, VK_RETURN, KeyEffect::Nothing},
      {"Esc on the list", false, false, VK_ESCAPE, KeyEffect::Nothing},
      {"Esc on OK", true, false, VK_ESCAPE, KeyEffect::Nothing},
      {"Enter in the open list", false, true, VK_RETURN, KeyEffect::ClosesTheList},
      {"Esc in the open list", false, true, VK_ESCAPE, KeyEffect::ClosesTheList},
      {"Enter on OK", true, false, VK_RETURN, KeyEffect::ClicksOK},
      {"Space on OK", true, false, VK_SPACE, KeyEffect::ClicksOK},
  };
  SetUnlockDesktop(2);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Configure();
    Choose(3);
    HWND target = c.onOK ? OK() : List();
    Focus(target);
    if (c.listOpen) {
      SendMessageW(List(), CB_SHOWDROPDOWN, TRUE, 0);
      ASSERT_TRUE(ListOpen());
    }
    const std::size_t before = RequestCount();
    PressKey(target, c.key);
    if (c.effect == KeyEffect::ClicksOK) {
      EXPECT_EQ(Describe(RequestsFrom(before)), (Names{"CD_SETOPTION id=1 value=3", "MSG_SAVESETTINGS"}))
          << "stores as a click does";
      EXPECT_FALSE(Shown());
      EXPECT_EQ(form_->UnlockDesktop(), 3);
      SetUnlockDesktop(2);
      continue;
    }
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(RequestsFrom(before).empty()) << ::testing::PrintToString(Describe(RequestsFrom(before)));
    EXPECT_EQ(form_->UnlockDesktop(), 2);
    EXPECT_EQ(Selected(), 3);
  }
}

TEST_F(DialogTest, TabMovesTheFocusBetweenListAndButton) {
  Configure();
  Focus(List());
  PressKey(List(), VK_TAB);
  EXPECT_EQ(GetFocus(), OK());
  PressKey(OK(), VK_TAB);
  EXPECT_EQ(GetFocus(), List()) << "the label takes no focus";
  PressShiftTab(List());
  EXPECT_EQ(GetFocus(), OK()) << "Shift+Tab goes back round";
  PressShiftTab(OK());
  EXPECT_EQ(GetFocus(), List());
  // Space on the focused button is still a click.
  PressKey(List(), VK_TAB);
  ASSERT_EQ(GetFocus(), OK());
  const std::size_t before = RequestCount();
  PressKey(OK(), VK_SPACE);
  EXPECT_EQ(RequestsFrom(before).size(), 2u);
  EXPECT_FALSE(Shown());
}

TEST_F(DialogTest, ASecondConfigureWhileShowingRebuildsAndDropsTheUnconfirmedChoice) {
  SetUnlockDesktop(2);
  Configure();
  Choose(4);
  desktops_.names = {"Work", "Mail", "Travel"};
  Configure();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Entries(), Wide({L"(none)", L"Work", L"Mail", L"Travel"}));
  EXPECT_EQ(Selected(), 2);
}

// A configure notification that arrives while the list is being filled
// (nested inside a desktop-name request) rebuilds it; the interrupted fill
// must not go on adding names after it, or entry k would no longer stand for
// desktop k.
TEST_F(DialogTest, AConfigureInsideAnotherLeavesOneListInHostOrder) {
  SetUnlockDesktop(2);
  bool fired = false;
  onRequest_ = [this, &fired](const testing_support::Request& r) {
    if (fired || r.message != WM_COPYDATA || r.code != zelmik::CD_GETDESKTOPNAME) return;
    fired = true;
    SendMessageA(connectorWindow_, zelmik::NTF_CONFIGURE, 0, 0);
  };
  Configure();
  EXPECT_TRUE(fired);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Entries(), Wide({L"(none)", L"Work", L"Mail", L"Music", L"Games"}));
  EXPECT_EQ(Selected(), 2);
}

TEST_F(DialogTest, AnOptionValueWhileShowingLeavesTheListAlone) {
  SetUnlockDesktop(2);
  Configure();
  SetUnlockDesktop(4);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(form_->UnlockDesktop(), 4);
}

// Where a window of this size sits centred on the primary monitor's work
// area (the forms layer's own tests move the work area off the screen's edges).
POINT CentredOnWorkArea(HWND hWnd) {
  RECT work{}, window{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(hWnd, &window);
  return {work.left + (work.right - work.left - (window.right - window.left)) / 2,
          work.top + (work.bottom - work.top - (window.bottom - window.top)) / 2};
}

TEST_F(DialogTest, CentredOnTheScreenOnceThenItStaysWhereTheUserPutIt) {
  Configure();
  RECT first{};
  GetWindowRect(FormWindow(), &first);
  const POINT centred = CentredOnWorkArea(FormWindow());
  EXPECT_EQ(first.left, centred.x);
  EXPECT_EQ(first.top, centred.y);

  SetWindowPos(FormWindow(), nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ClickOK();
  Configure();
  RECT again{};
  GetWindowRect(FormWindow(), &again);
  EXPECT_EQ(again.left, 10);
  EXPECT_EQ(again.top, 20);
}

struct ReasonCase {
  std::int16_t reason;
  bool unloads;
};

TEST_F(DialogTest, CloseReasonsProgramSessionEndAndTaskManagerUnloadTheRestHide) {
  namespace Reason = forms::CloseReason;
  const ReasonCase cases[] = {{Reason::User, false}, {Reason::MdiParent, false}, {Reason::Owner, false}, {6, false},
                              {-1, false},           {Reason::Program, true}};
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.reason);
    Configure();
    form_->RequestClose(c.reason);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(form_->IsLoaded(), !c.unloads);
    EXPECT_EQ(IsWindow(FormWindow()) != FALSE, !c.unloads);
  }
}

TEST_F(DialogTest, WindowsEndingTheSessionUnloadsTheFormAndLeavesBeforeAnswering) {
  Configure();
  EXPECT_EQ(SendFromOutside(FormWindow(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(form_->IsLoaded()) << "the session may still go on";
  SendFromOutside(FormWindow(), WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(IsWindow(FormWindow()));
  const auto requests = RequestsAfterConnect();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(IsMessage(requests.back(), zelmik::MSG_DISCONNECT)) << "the process may end once WM_ENDSESSION returns";
}

TEST_F(DialogTest, ACancelledSessionEndKeepsTheFormAnEndingOneUnloadsItAsked) {
  EXPECT_EQ(SendFromOutside(FormWindow(), WM_QUERYENDSESSION, 0, 0), TRUE);
  SendFromOutside(FormWindow(), WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(form_->IsLoaded());
  EXPECT_TRUE(IsWindow(FormWindow()));
  // A session that ends without asking this window first ends all the same.
  SendFromOutside(FormWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(form_->IsLoaded());
}

TEST_F(DialogTest, TaskManagerClosingTheApplicationUnloadsTheForm) {
  Configure();
  SendFromOutside(app_.Handle(), WM_CLOSE);
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(IsWindow(FormWindow()));
  EXPECT_TRUE(IsWindow(app_.Handle())) << "the application window is not the one that decides";
}

// Any process can send WM_NCCREATE to a window, and the system hands the
// receiver a copy of the sender's CREATESTRUCT, lpCreateParams included: a
// window that already has its object must not take another one from there.
TEST_F(DialogTest, AForgedCreationMessageLeavesEveryWindowWithItsOwnObject) {
  alignas(16) unsigned char forged[256] = {};
  CREATESTRUCTA create{};
  create.lpCreateParams = forged;
  for (const auto& t : TopLevelWindows()) {
    SCOPED_TRACE(t.name);
    SendFromOutside(t.target, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
    EXPECT_TRUE(std::all_of(std::begin(forged), std::end(forged), [](unsigned char b) { return b == 0; }))
        << "nothing is written through the sender's pointer";
  }
  Configure();
  ASSERT_TRUE(Shown());
  SendFromOutside(FormWindow(), WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_FALSE(Shown()) << "the form still decides its own close";
  EXPECT_TRUE(form_->IsLoaded());
  SendFromOutside(app_.Handle(), WM_CLOSE);
  EXPECT_FALSE(form_->IsLoaded()) << "the application window still tells the form";
}

// Destruction messages that another program sends are no destruction: the
// windows keep their objects, and the dialog and the Task Manager close still
// work afterwards.
TEST_F(DialogTest, ForgedDestructionMessagesLeaveEveryWindowBound) {
  for (const auto& t : TopLevelWindows()) {
    SCOPED_TRACE(t.name);
    for (UINT message : {UINT(WM_DESTROY), UINT(WM_NCDESTROY)}) SendFromOutside(t.target, message);
  }
  EXPECT_EQ(form_->Handle(), FormWindow());
  EXPECT_EQ(GetWindowTextLengthA(FormWindow()), static_cast<int>(sizeof resumora::kFormCaption - 1));
  Configure();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Entries(), Wide({L"(none)", L"Work", L"Mail", L"Music", L"Games"}));
  SendFromOutside(app_.Handle(), WM_CLOSE);
  EXPECT_FALSE(form_->IsLoaded()) << "the application window still tells the form";
}

// The form's window is there from the start (the host and the session
// notifications find it), but the dialog's font and controls are made by the
// first Configure and kept from then on.
TEST_F(DialogTest, TheFirstConfigureBuildsTheDialogAndLaterOnesKeepIt) {
  ASSERT_TRUE(IsWindow(FormWindow()));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(GetWindow(FormWindow(), GW_CHILD), nullptr) << "no controls before the first Configure";
  EXPECT_EQ(SendMessageA(FormWindow(), WM_GETFONT, 0, 0), 0) << "no font before the first Configure";
  RECT client{};
  GetClientRect(FormWindow(), &client);
  EXPECT_EQ(client.right, forms::TwipsToPixels(4335, form_->Dpi())) << "the empty form has the dialog's size";
  EXPECT_EQ(client.bottom, forms::TwipsToPixels(1305, form_->Dpi()));
  // What the form offers about its controls answers as for empty ones.
  EXPECT_EQ(form_->lblUnlock().Handle(), nullptr);
  EXPECT_EQ(form_->cmbUnlock().Handle(), nullptr);
  EXPECT_EQ(form_->cmdOK().Handle(), nullptr);
  EXPECT_EQ(form_->cmbUnlock().Count(), 0);
  EXPECT_EQ(form_->cmbUnlock().SelectedIndex(), -1);
  EXPECT_EQ(form_->cmbUnlock().Text(0), L"");

  SetUnlockDesktop(2);
  Configure();
  const HWND label = form_->lblUnlock().Handle();
  const HWND list = List();
  const HWND ok = OK();
  const LRESULT font = SendMessageA(FormWindow(), WM_GETFONT, 0, 0);
  ASSERT_TRUE(IsWindow(label) && IsWindow(list) && IsWindow(ok));
  EXPECT_NE(font, 0);
  EXPECT_EQ(Entries(), Wide({L"(none)", L"Work", L"Mail", L"Music", L"Games"}));
  EXPECT_EQ(Selected(), 2);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ClickOK();
    SetUnlockDesktop(4);
    Configure();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(form_->lblUnlock().Handle(), label);
    EXPECT_EQ(List(), list);
    EXPECT_EQ(OK(), ok);
    EXPECT_EQ(SendMessageA(FormWindow(), WM_GETFONT, 0, 0), font) << "one font for the form's life";
    int children = 0;
    for (HWND child = GetWindow(FormWindow(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
    EXPECT_EQ(children, 3);
    EXPECT_EQ(Selected(), 4);
  }
}

bool HasResource(LPCSTR name, LPCSTR type) { return FindResourceA(GetModuleHandleA(nullptr), name, type) != nullptr; }

// The module whose code serves a window: user32 for the plain controls,
// Common Controls 6 for the themed ones.
HMODULE ModuleServing(HWND control) {
  const LONG_PTR procedure = IsWindowUnicode(control) ? GetWindowLongPtrW(control, GWLP_WNDPROC)
                                                      : GetWindowLongPtrA(control, GWLP_WNDPROC);
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(procedure), &module);
  return module;
}

// The controls are made inside the activation context of the executable's
// second manifest, which asks for Common Controls 6 (themed controls); a
// program without that manifest gets the plain controls. Either way no
// context is left active afterwards.
TEST_F(DialogTest, TheControlsAreThemedWhereTheExecutableAsksForIt) {
  Configure();
  HANDLE active = nullptr;
  ASSERT_TRUE(GetCurrentActCtx(&active));
  EXPECT_EQ(active, nullptr) << "the activation context is left active after building the controls";
  if (active) ReleaseActCtx(active);
  const bool themed = HasResource(MAKEINTRESOURCEA(RESUMORA_THEMED_CONTROLS_MANIFEST_ID), MAKEINTRESOURCEA(24));
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  for (HWND control : {form_->lblUnlock().Handle(), List(), OK()}) {
    const HMODULE module = ModuleServing(control);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module != user32, themed) << (themed ? "the manifest is there, yet the control is user32's plain one"
                                                   : "no manifest, yet the control is not user32's plain one");
  }
}

// Any program can send the form a WM_COMMAND that looks like a click on OK:
// only the form's own button, while the dialog shows, stores anything.
TEST_F(DialogTest, AForgedClickOnOKStoresNothing) {
  struct Forged {
    const char* name;
    bool configureFirst;  // the dialog has been shown (and closed again) before
    bool shown;
    std::function<HWND(DialogTest&)> sender;
  };
  const Forged cases[] = {
      {"hidden, before any Configure, from no window", false, false, [](DialogTest&) { return HWND(nullptr); }},
      {"hidden, before any Configure, from another window", false, false,
       [](DialogTest& t) { return t.app_.Handle(); }},
      {"hidden, naming the real OK button", true, false, [](DialogTest& t) { return t.OK(); }},
      {"shown, from another window", true, true, [](DialogTest& t) { return t.app_.Handle(); }},
      {"shown, from the list", true, true, [](DialogTest& t) { return t.List(); }},
  };
  SetUnlockDesktop(2);
  for (const Forged& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.configureFirst) {
      Configure();
      Choose(3);
      if (!c.shown) {
        PostMessageW(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        RunLoopIdle();
      }
    }
    ASSERT_EQ(Shown(), c.shown);
    const std::size_t before = RequestCount();
    SendFromOutside(FormWindow(), WM_COMMAND, MAKEWPARAM(resumora::kIdOK, BN_CLICKED),
                    reinterpret_cast<LPARAM>(c.sender(*this)));
    RunLoopIdle();
    EXPECT_TRUE(RequestsFrom(before).empty()) << ::testing::PrintToString(Describe(RequestsFrom(before)));
    EXPECT_EQ(form_->UnlockDesktop(), 2);
    EXPECT_EQ(Shown(), c.shown);
  }
  // The button itself still works.
  ASSERT_TRUE(Shown());
  ClickOK();
  EXPECT_EQ(form_->UnlockDesktop(), 3);
}

// Windows replaces the state of a process's first ShowWindow with the one
// its launcher asked for (minimized, hidden); Wine does not, so what the
// test can see is that the form is never shown through ShowWindow (which
// sends WM_SHOWWINDOW), and that it comes up as a normal, active window with
// the focus on the list, every time.
TEST_F(DialogTest, EachConfigureShowsANormalWindowInFrontWithTheFocusOnTheList) {
  WindowSpy spy(FormWindow());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Configure();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(IsIconic(FormWindow()));
    EXPECT_FALSE(IsZoomed(FormWindow()));
    EXPECT_EQ(GetForegroundWindow(), FormWindow()) << "the dialog is in front";
    EXPECT_EQ(GetFocus(), List()) << "each Configure puts the focus on the list";
    // The focus elsewhere before the next Configure: on OK while showing,
    // or on OK when the dialog was closed.
    Focus(OK());
    if (round == 1) {
      Configure();
      EXPECT_EQ(GetFocus(), List()) << "a Configure while showing";
      ClickOK();
    } else {
      PostMessageW(FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
      RunLoopIdle();
    }
    EXPECT_FALSE(Shown());
  }
  EXPECT_FALSE(spy.Saw(WM_SHOWWINDOW, TRUE)) << "shown through ShowWindow";
}

// A dialog left on a monitor that has since gone would open where nobody
// can see it: it is centred again. On a monitor that is still there it
// stays where the user put it (see above).
TEST_F(DialogTest, ADialogLeftOffEveryMonitorIsCentredAgain) {
  Configure();
  SetWindowPos(FormWindow(), nullptr, -20000, -20000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(MonitorFromWindow(FormWindow(), MONITOR_DEFAULTTONULL), nullptr);
  ClickOK();
  Configure();
  RECT again{};
  GetWindowRect(FormWindow(), &again);
  const POINT centred = CentredOnWorkArea(FormWindow());
  EXPECT_EQ(again.left, centred.x);
  EXPECT_EQ(again.top, centred.y);
}

// The open list shows 8 entries, then scrolls: the plain control takes that
// from the list's height, Common Controls 6 only from CB_SETMINVISIBLE (and
// shows 30 unless told).
TEST_F(DialogTest, TheOpenListShowsEightEntriesAndScrollsTheRest) {
  desktops_.names = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  Configure();
  ASSERT_EQ(form_->cmbUnlock().Count(), 13);
  SendMessageW(List(), CB_SHOWDROPDOWN, TRUE, 0);
  RunLoopIdle();
  ASSERT_TRUE(ListOpen());
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(List(), &info));
  RECT open{};
  GetClientRect(info.hwndList, &open);
  const LRESULT entryHeight = SendMessageW(info.hwndList, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(entryHeight, 0);
  EXPECT_EQ(open.bottom / entryHeight, 8)
      << "the open list is " << open.bottom << " pixels high, entries " << entryHeight;
  SendMessageW(List(), CB_SHOWDROPDOWN, FALSE, 0);
  RunLoopIdle();
}

// The title bar's and the taskbar's icons are the executable's own, in the
// sizes of the form's DPI; an executable without the icon keeps the class's.
TEST_F(DialogTest, TheFormsIconsAreTheExecutablesAtTheFormsDpi) {
  Configure();
  const bool hasIcon = HasResource(MAKEINTRESOURCEA(1), RT_GROUP_ICON);
  struct IconCase {
    const char* name;
    WPARAM which;
    int widthMetric;
  };
  const IconCase cases[] = {{"title bar", ICON_SMALL, SM_CXSMICON}, {"taskbar", ICON_BIG, SM_CXICON}};
  for (const int dpi : {form_->Dpi(), form_->Dpi() == 144 ? 96 : 144}) {
    if (dpi != form_->Dpi()) {
      RECT suggested{0, 0, 400, 200};
      SendMessageA(FormWindow(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    }
    for (const IconCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " DPI");
      auto icon = reinterpret_cast<HICON>(SendMessageA(FormWindow(), WM_GETICON, c.which, 0));
      if (!hasIcon) {
        EXPECT_EQ(icon, nullptr) << "no icon resource, yet the form has an icon of its own";
        continue;
      }
      ASSERT_NE(icon, nullptr);
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP bitmap{};
      GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      EXPECT_EQ(bitmap.bmWidth, forms::SystemMetricForDpi(c.widthMetric, dpi));
    }
  }
}

// Where Windows does not let the program take the foreground, the dialog
// still shows, behind, and asks for attention: its title bar and taskbar
// button flash (under Wine the caption's part of the flash is the one that
// can be seen: a WM_NCACTIVATE without an activation).
HWND vetoedWindow = nullptr;
LRESULT CALLBACK VetoActivation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && reinterpret_cast<HWND>(wParam) == vetoedWindow) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogTest, ADialogRefusedTheForegroundShowsAndFlashes) {
  vetoedWindow = FormWindow();
  HHOOK hook = SetWindowsHookExA(WH_CBT, &VetoActivation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  std::optional<WindowSpy> spy;
  spy.emplace(FormWindow());
  Configure();
  const bool flashed = spy->Saw(WM_NCACTIVATE);
  spy.reset();
  UnhookWindowsHookEx(hook);
  vetoedWindow = nullptr;
  EXPECT_TRUE(Shown());
  EXPECT_NE(GetForegroundWindow(), FormWindow());
  EXPECT_TRUE(flashed) << "refused the foreground, the dialog does not ask for attention";
  const std::size_t before = RequestCount();
  ClickOK();
  EXPECT_EQ(RequestsFrom(before).size(), 2u) << "the dialog behind works as in front";
}

}  // namespace
}  // namespace plugin_tests
