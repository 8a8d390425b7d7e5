// The subclass registry with real windows: which message goes where, several
// entries, and changes made while a message is being handled.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingEvents.h"
#include "zelmik/Callback.h"
#include "zelmik/testing/SubclassTable.h"
#include "zelmik/Protocol.h"
#include "zelmik/Zelmik.h"

namespace hostlink_tests {
namespace {

using zelmik::Zelmik;
namespace Callback = zelmik::Callback;

// A window procedure that a connector window had before the registry's: it
// writes down every call and answers with a value made of its arguments.
struct Call {
  HWND hWnd;
  UINT uMsg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Call> g_previousCalls;
// One variable serves every Subject and each constructor overwrites it, so the connector windows
// must all start out with the same procedure.
WNDPROC g_defaultProc = nullptr;
bool g_recording = true;  // off while the system talks to the window

// The weights differ, so a changed or swapped argument shows in the result: message 200 with 1 and
// 2 gives 200000 + 1 + 14 = 200015. The sum is unsigned and may wrap for large arguments.
LRESULT Answer(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return static_cast<LRESULT>(uMsg * 1000u + wParam + static_cast<WPARAM>(lParam) * 7u);
}

// While recording, nothing reaches the window's original procedure, so a message such as WM_CUT
// has no effect beyond the log entry. With recording off, calls are forwarded and not logged.
LRESULT CALLBACK PreviousProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (g_recording) {
    g_previousCalls.push_back({hWnd, uMsg, wParam, lParam});
    return Answer(uMsg, wParam, lParam);
  }
  return CallWindowProcA(g_defaultProc, hWnd, uMsg, wParam, lParam);
}

// A connector whose window runs PreviousProc, registered by hand (not
// connected), and whose owner answers NTF_SWITCHREQUEST with `mark`.
struct Subject {
  explicit Subject(std::int32_t mark) {
    g_recording = true;
    events.onSwitchRequest = [mark](std::int32_t& ReturnValue) { ReturnValue = mark; };
    g_defaultProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(connector->hWnd(), GWL_WNDPROC, reinterpret_cast<LONG>(&PreviousProc)));
  }
  // The order matters. RemoveSubclass writes back the procedure it saved, which is PreviousProc,
  // so the original one has to be restored after it. Both happen before the members are destroyed,
  // while the connector still has its window.
  ~Subject() {
    g_recording = false;
    Callback::RemoveSubclass(*connector);
    SetWindowLongA(connector->hWnd(), GWL_WNDPROC, reinterpret_cast<LONG>(g_defaultProc));
  }
  HWND Window() const { return connector->hWnd(); }
  LONG Proc() const { return GetWindowLongA(Window(), GWL_WNDPROC); }
  // SendMessageA returns only after the window procedure has run, so the answer and the event log
  // can be checked at once.
  LRESULT AskSwitch() const { return SendMessageA(Window(), zelmik::NTF_SWITCHREQUEST, 0, 0); }
  // Declared before the connector, which receives its address: members are built in this order and
  // destroyed in reverse, so the events outlive the connector.
  RecordingEvents events;
  Zelmik::Ptr connector = Zelmik::Create(&events);
};

const LONG kSubclassProc = reinterpret_cast<LONG>(&Callback::SubclassWndProc);
const LONG kPreviousProc = reinterpret_cast<LONG>(&PreviousProc);

TEST(Registry, RoutesByMessageNumber) {
  struct Case {
    UINT uMsg;
    bool toConnector;
  };
  // The cases sit on both sides of each boundary: WM_COPYDATA is taken alone, its neighbours are
  // passed on, and from WM_USER (1024) up to 0xFFFF everything goes to the connector, while 1023
  // does not.
  const Case cases[] = {
      {100, false},
      {WM_CUT, false},
      {WM_COPYDATA - 2, false},
      {WM_COPYDATA, true},
      {WM_COPYDATA + 1, false},
      {WM_USER - 1, false},
      {WM_USER, true},
      {1907, true},
      {2000, true},
      {WM_APP, true},
      {0xC123, true},
      {0xFFFF, true},
  };
  Subject s(0);
  Callback::AddSubclass(*s.connector);
  ASSERT_EQ(Callback::EntryCount(), 1u);
  EXPECT_EQ(Callback::EntryWindow(0), s.Window());
  EXPECT_EQ(Callback::EntryPrevWndProc(0), &PreviousProc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uMsg);
    g_previousCalls.clear();
    // WM_COPYDATA must carry a real record: the system reads it.
    COPYDATASTRUCT record{1907, 0, nullptr};
    // All bits set here, and the top bit set in lParam below, so that truncation on the way to the
    // previous procedure would be noticed.
    const WPARAM wParam = 0xFFFFFFFFu;
    const LPARAM lParam = c.uMsg == WM_COPYDATA ? reinterpret_cast<LPARAM>(&record) : static_cast<LPARAM>(0x80000001u);
    const LRESULT result = SendMessageA(s.Window(), c.uMsg, wParam, lParam);
    if (c.toConnector) {
      EXPECT_TRUE(g_previousCalls.empty()) << "the previous procedure never sees a host message";
      EXPECT_EQ(result, 0);
    } else {
      ASSERT_EQ(g_previousCalls.size(), 1u);
      EXPECT_EQ(g_previousCalls[0].hWnd, s.Window());
      EXPECT_EQ(g_previousCalls[0].uMsg, c.uMsg);
      EXPECT_EQ(g_previousCalls[0].wParam, wParam);
      EXPECT_EQ(g_previousCalls[0].lParam, lParam);
      EXPECT_EQ(result, Answer(c.uMsg, wParam, lParam)) << "the previous procedure's answer is returned";
    }
  }
  g_previousCalls.clear();
  EXPECT_EQ(s.AskSwitch(), 0);
  // With a mark of 0 the answer alone proves little; the log shows that the owner was asked. It
  // also shows that no message of the loop above raised a recorded event.
  EXPECT_EQ(s.events.log, (std::vector<std::string>{"SwitchRequest 0 0 0 0 0"}));
  EXPECT_TRUE(g_previousCalls.empty());

  Callback::RemoveSubclass(*s.connector);
  EXPECT_EQ(Callback::EntryCount(), 0u);
  EXPECT_EQ(s.Proc(), kPreviousProc);
  EXPECT_TRUE(Callback::TableExists()) << "an emptied table stays";
}

TEST(Registry, TwoConnectorsEachGetTheirOwnWindowsMessages) {
  // Different marks, so that an answer tells which owner gave it.
  Subject first(1), second(2);
  Callback::AddSubclass(*first.connector);
  Callback::AddSubclass(*second.connector);
  EXPECT_EQ(first.AskSwitch(), 1);
  EXPECT_EQ(second.AskSwitch(), 2);
  EXPECT_EQ(first.events.log.size(), 1u);
  EXPECT_EQ(second.events.log.size(), 1u);

  // Removing the lower entry forces the other to shift, and the lookup by window must still find
  // it.
  Callback::RemoveSubclass(*first.connector);
  ASSERT_EQ(Callback::EntryCount(), 1u);
  EXPECT_EQ(Callback::EntryWindow(0), second.Window()) << "the second entry moved down to the first place";
  EXPECT_EQ(second.AskSwitch(), 2);
  EXPECT_EQ(first.Proc(), kPreviousProc);
  g_previousCalls.clear();
  EXPECT_EQ(first.AskSwitch(), Answer(zelmik::NTF_SWITCHREQUEST, 0, 0)) << "back to its own procedure";
}

TEST(Registry, SameWindowTwiceIsServedOnceAndRemovedWhole) {
  Subject s(3), other(4);
  Callback::AddSubclass(*s.connector);
  Callback::AddSubclass(*other.connector);
  // By now the window already runs SubclassWndProc, so this third entry saves that as its previous
  // procedure. Passing a message on through it would lead straight back into the registry.
  Callback::AddSubclass(*s.connector);
  ASSERT_EQ(Callback::EntryCount(), 3u);
  EXPECT_EQ(Callback::EntryPrevWndProc(0), &PreviousProc);
  EXPECT_EQ(Callback::EntryPrevWndProc(2), &Callback::SubclassWndProc);

  g_previousCalls.clear();
  EXPECT_EQ(s.AskSwitch(), 3);
  EXPECT_EQ(s.events.log.size(), 1u) << "handled once, by the first entry";
  SendMessageA(s.Window(), 200, 1, 2);
  EXPECT_EQ(g_previousCalls.size(), 1u) << "and passed on once";

  // Takes out entries 0 and 2 in one call; the entry between them moves from place 1 to place 0.
  Callback::RemoveSubclass(*s.connector);
  ASSERT_EQ(Callback::EntryCount(), 1u);
  EXPECT_EQ(Callback::EntryWindow(0), other.Window());
  // Restored newest first, so the procedure from before the first
  // registration is the one left installed.
  EXPECT_EQ(s.Proc(), kPreviousProc);
  EXPECT_EQ(other.AskSwitch(), 4);
}

TEST(Registry, RemovalDuringHandleMessageKeepsTheHandlersAnswer) {
  Subject s(0);
  // The entry disappears while SubclassWndProc is still handling the message for it, and the
  // answer is set only afterwards. The 9 must still reach the sender.
  s.events.onSwitchRequest = [&](std::int32_t& ReturnValue) {
    Callback::RemoveSubclass(*s.connector);
    ReturnValue = 9;
  };
  Callback::AddSubclass(*s.connector);
  EXPECT_EQ(s.AskSwitch(), 9);
  EXPECT_EQ(Callback::EntryCount(), 0u);
  EXPECT_EQ(s.Proc(), kPreviousProc);
}

TEST(Registry, AWindowWithoutItsEntryGetsZeroAndNothingElse) {
  Subject s(5);
  // The registry's procedure is installed, but the table knows no such window.
  SetWindowLongA(s.Window(), GWL_WNDPROC, kSubclassProc);
  g_previousCalls.clear();
  EXPECT_EQ(SendMessageA(s.Window(), 200, 1, 2), 0);
  // The owner would have answered 5, so 0 shows that it was not asked.
  EXPECT_EQ(s.AskSwitch(), 0);
  EXPECT_TRUE(g_previousCalls.empty());
  EXPECT_TRUE(s.events.log.empty());
  // Called directly, because the lookup needs only a handle value that is not in the table.
  EXPECT_EQ(Callback::SubclassWndProc(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
  SetWindowLongA(s.Window(), GWL_WNDPROC, kPreviousProc);
}

TEST(Registry, RemovingAWindowThatHasNoEntryLeavesTheOthers) {
  Subject s(1), stranger(2);
  Callback::AddSubclass(*s.connector);
  Callback::RemoveSubclass(*stranger.connector);
  EXPECT_EQ(Callback::EntryCount(), 1u);
  EXPECT_EQ(stranger.Proc(), kPreviousProc);
  EXPECT_EQ(s.AskSwitch(), 1);
}

// Runs alone in a process of its own (see CMakeLists.txt): the table must not
// exist yet.
TEST(FreshProcess, TheTableAppearsWithTheFirstAdditionAndStays) {
  ASSERT_FALSE(Callback::TableExists());
  Subject s(6);
  Callback::RemoveSubclass(*s.connector);
  // Also shows that creating a connector does not by itself create the table.
  EXPECT_FALSE(Callback::TableExists()) << "removal before any addition does nothing";
  EXPECT_EQ(s.Proc(), kPreviousProc);
  // Called directly, since the window still runs PreviousProc and a sent message would not get to
  // the registry.
  EXPECT_EQ(Callback::SubclassWndProc(s.Window(), WM_USER, 0, 0), 0) << "no table: 0";

  Callback::AddSubclass(*s.connector);
  EXPECT_TRUE(Callback::TableExists());
  ASSERT_EQ(Callback::EntryCount(), 1u);
  EXPECT_EQ(Callback::EntryPrevWndProc(0), &PreviousProc);
  Callback::RemoveSubclass(*s.connector);
  EXPECT_TRUE(Callback::TableExists());
  EXPECT_EQ(Callback::EntryCount(), 0u);
  // A table that has been emptied must accept entries again and route to them.
  Callback::AddSubclass(*s.connector);
  EXPECT_EQ(Callback::EntryCount(), 1u);
  EXPECT_EQ(s.AskSwitch(), 6);
}

}  // namespace
}  // namespace hostlink_tests
