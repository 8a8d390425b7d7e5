// The desktop selection dialog, driven through its windows as a person
// would: the list, the button, the keyboard, the close box.
#include "PluginFixture.h"

#include <algorithm>
#include <iterator>
#include <optional>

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

  void Configure() { Notify(zelmik::NTF_CONFIGURE); RunLoopIdle(); }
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
  struct Target { const char* name; HWND target; };
  std::vector<Target> TopLevelWindows() const { return {{"form", FormWindow()}, {"application window", app_.Handle()}}; }

  // Picks an entry with the mouse: the list tells its form, as Windows does.
  void Choose(int entry) {
    SendMessageW(List(), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(FormWindow(), WM_COMMAND, MAKEWPARAM(resumora::kIdList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(List()));
  }
  void ClickOK() { SendMessageW(OK(), BM_CLICK, 0, 0); RunLoopIdle(); }
  // A key pressed while `target` has the focus, through the real loop.
  void PressKey(HWND target, UINT vk, bool alt = false) {
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    const LPARAM altBit = alt ? (1 << 29) : 0;
    PostMessageW(target, down, vk, 1 | altBit);
    PostMessageW(target, up, vk, 1 | altBit | (1 << 30) | (1u << 31));
    RunLoopIdle();
  }
  void Focus(HWND control) {
    SetFocus(control);
    ASSERT_EQ(GetFocus(), control);
  }
};

std::vector<std::wstring> Wide(std::initializer_list<const wchar_t*> items) {
  return {items.begin(), items.end()};
}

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
    EXPECT_EQ(Selected(), c.selected);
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
      {"close box", [](DialogTest& t) { PostMessageW(t.FormWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); t.RunLoopIdle(); }},
      {"Alt+F4 on the list", [](DialogTest& t) { t.Focus(t.List()); t.PressKey(t.List(), VK_F4, true); }},
      {"Alt+F4 on the button", [](DialogTest& t) { t.Focus(t.OK()); t.PressKey(t.OK(), VK_F4, true); }},
      {"WM_CLOSE", [](DialogTest& t) { t.SendFromOutside(t.FormWindow(), WM_CLOSE); }},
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

TEST_F(DialogTest, EnterAndEscDoNothing) {
  SetUnlockDesktop(2);
  Configure();
  Choose(3);
  for (HWND target : {List(), OK()}) {
    Focus(target);
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
      SCOPED_TRACE(key);
      const std::size_t before = RequestCount();
      PressKey(target, key);
      EXPECT_TRUE(Shown());
      EXPECT_TRUE(RequestsFrom(before).empty()) << ::testing::PrintToString(Describe(RequestsFrom(before)));
      EXPECT_EQ(form_->UnlockDesktop(), 2);
      EXPECT_EQ(Selected(), 3);
    }
  }
}

TEST_F(DialogTest, TabMovesTheFocusBetweenListAndButton) {
  Configure();
  Focus(List());
  PressKey(List(), VK_TAB);
  EXPECT_EQ(GetFocus(), OK());
  PressKey(OK(), VK_TAB);
  EXPECT_EQ(GetFocus(), List()) << "the label takes no focus";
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

TEST_F(DialogTest, CentredOnTheScreenOnceThenItStaysWhereTheUserPutIt) {
  Configure();
  RECT first{};
  GetWindowRect(FormWindow(), &first);
  const int width = first.right - first.left;
  const int height = first.bottom - first.top;
  EXPECT_EQ(first.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(first.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);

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
  const ReasonCase cases[] = {{forms::CloseReason::User, false},  {forms::CloseReason::MdiParent, false},
                              {forms::CloseReason::Owner, false}, {6, false}, {-1, false},
                              {forms::CloseReason::Program, true}};
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.reason);
    Configure();
    form_->RequestClose(c.reason);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(form_->IsLoaded(), !c.unloads);
    EXPECT_EQ(IsWindow(FormWindow()) != FALSE, !c.unloads);
  }
}

TEST_F(DialogTest, WindowsEndingTheSessionUnloadsTheFormWithoutUnregistering) {
  Configure();
  const std::size_t sessionCalls = sessions_.calls.size();
  EXPECT_EQ(SendFromOutside(FormWindow(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(form_->IsLoaded()) << "the session may still go on";
  SendFromOutside(FormWindow(), WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(IsWindow(FormWindow()));
  EXPECT_EQ(sessions_.calls.size(), sessionCalls);
  ASSERT_TRUE(RunLoopUntil([&] { return !RequestsAfterConnect().empty() &&
                                         IsMessage(RequestsAfterConnect().back(), zelmik::MSG_DISCONNECT); }));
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

TEST_F(DialogTest, TaskManagerClosingTheApplicationUnloadsTheFormWithoutUnregistering) {
  Configure();
  const std::size_t sessionCalls = sessions_.calls.size();
  SendFromOutside(app_.Handle(), WM_CLOSE);
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(IsWindow(FormWindow()));
  EXPECT_EQ(sessions_.calls.size(), sessionCalls);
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
  SendFromOutside(FormWindow(), WM_CLOSE);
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

}  // namespace
}  // namespace plugin_tests
