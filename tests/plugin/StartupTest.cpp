// The plugin process's part: joining the host, the host's load, the option,
// switching on unlock, shutdown.
#include "PluginFixture.h"

#include <wtsapi32.h>

#include <functional>
#include <optional>
#include <string>

#include "WindowSpy.h"
#include "modResumora.h"
#include "zelmik/testing/SubclassTable.h"
#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

using resumora::modResumora::FormWndProc;
using resumora::modResumora::PrevFormWndProc;
using Names = std::vector<std::string>;

// Takes the form from joining the host to its unload, and checks what the host was asked, what
// Windows was asked, and what is left behind. Start joins the host, StartAndLoad adds the host's
// load, and Notify and SendOption then speak for the host. Most checks note the request count
// first and compare only what came after it. These steps are what each load must send, in this
// order, so a repeated load also serves to show that the plugin still works.
const Names kLoadSteps = {"CD_REGISTEROPTION type=1 id=1 name=Desktop", "MSG_LOADSETTINGS",
                          "MSG_SETSWITCHINGEXCEPTION type=4"};

// Only looks: with PM_NOREMOVE the quit message stays, so a loop run afterwards still ends on it.
bool QuitPosted() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

TEST_F(PluginTest, ConnectsAndSendsNothingElseBeforeTheHostLoadsIt) {
  Start(7);
  const auto requests = host().Requests();
  ASSERT_EQ(requests.size(), 2u) << ::testing::PrintToString(Describe(requests));
  EXPECT_TRUE(IsRecord(requests[0], zelmik::CD_CONNECT));
  // The name travels without a terminating zero: a ninth byte in the payload would make the
  // strings differ.
  EXPECT_EQ(std::string(requests[0].payload.begin(), requests[0].payload.end()), "Resumora");
  EXPECT_TRUE(IsRecord(requests[1], zelmik::CD_SHAREDMEMORY));
  EXPECT_TRUE(sessions_.calls.empty());

  // GWL_WNDPROC exists only in 32-bit builds, where the address of a procedure fits the LONG that
  // is returned.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(FormWindow(), GWL_WNDPROC)), &FormWndProc);
  EXPECT_NE(PrevFormWndProc(), 0);
  EXPECT_FALSE(IsWindowVisible(FormWindow()));
  char caption[64]{};
  GetWindowTextA(FormWindow(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Resumora - Zelmik");
  HWND app = FindWindowA(resumora::kAppWindowClass, "Resumora");
  EXPECT_EQ(app, app_.Handle());
  EXPECT_FALSE(IsWindowVisible(app));
  EXPECT_NE(app, FormWindow());
}

TEST_F(PluginTest, WithoutAHostTheFormUnloadsAtOnceHavingTouchedNothing) {
  StopHost();
  form_ = std::make_unique<resumora::frmResumora>(loop_, sessions_);
  HWND window = form_->Handle();
  // Read before FormLoad, to show that making the form does not yet replace its window procedure;
  // that is left to the load.
  WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
  ASSERT_NE(before, &FormWndProc);

  EXPECT_FALSE(form_->FormLoad());
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(form_->Connector().IsConnected());
  EXPECT_EQ(PrevFormWndProc(), 0);
  EXPECT_TRUE(sessions_.calls.empty());
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  EXPECT_TRUE(QuitPosted());
  EXPECT_EQ(loop_.Run(), 0);  // the loop ends on its own
}

TEST_F(PluginTest, ARefusedRegistrationUnloadsTheFormAndLeavesNothingBehind) {
  // Zero and negative answers all count as refusals, including one below the 16-bit range.
  for (LRESULT refusal : {LRESULT{0}, LRESULT{-1}, LRESULT{-70000}}) {
    SCOPED_TRACE(refusal);
    // The form of the round before goes first, so that nothing it may still send is counted in
    // this round.
    form_.reset();
    host().ClearRequests();
    pluginNumber_ = refusal;
    form_ = std::make_unique<resumora::frmResumora>(loop_, sessions_);
    HWND window = form_->Handle();
    EXPECT_FALSE(form_->FormLoad());
    EXPECT_FALSE(form_->IsLoaded());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(PrevFormWndProc(), 0);
    EXPECT_EQ(zelmik::Callback::EntryCount(), 0u) << "the connector's subclass goes with it";
    EXPECT_EQ(Describe(host().Requests()), Names{"CD_CONNECT"}) << "a refused plugin says no goodbye";
    EXPECT_TRUE(sessions_.calls.empty());
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(loop_.WatchCount(), 0u);
    MSG msg;
    // Empties the queue, quit message included; otherwise the next round's QuitPosted could be
    // satisfied by this round's message.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

// While the registration, or the announcement of the reply block, waits for
// the host, other programs' messages are still delivered: one of them may
// unload the form before Connect returns.
TEST_F(PluginTest, AnUnloadWhileJoiningTheHostEndsTheLoadAndLeavesNothingBehind) {
  const struct {
    const char* name;
    std::function<void(PluginTest&)> unload;  // runs on the host's thread
  } cases[] = {
      {"the host's shutdown", [](PluginTest& t) { SendMessageA(t.connectorWindow_, zelmik::NTF_SHUTDOWN, 0, 0); }},
      {"Windows ending the session", [](PluginTest& t) { SendMessageA(t.formWindow_, WM_ENDSESSION, TRUE, 0); }},
      {"the Task Manager", [](PluginTest& t) { SendMessageA(t.app_.Handle(), WM_CLOSE, 0, 0); }},
      {"End Task on the form", [](PluginTest& t) { SendMessageA(t.formWindow_, WM_CLOSE, 0, 0); }},
  };
  // Each way of unloading is tried at both moments, which makes eight rounds.
  for (const std::uint32_t during : {zelmik::CD_CONNECT, zelmik::CD_SHAREDMEMORY})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (during == zelmik::CD_CONNECT ? " in CD_CONNECT" : " in CD_SHAREDMEMORY"));
      form_.reset();
      host().ClearRequests();
      // The form is made by hand because the unload runs inside FormLoad: both window handles must
      // be known before that call, for the host's thread to send to.
      form_ = std::make_unique<resumora::frmResumora>(loop_, sessions_);
      app_.OnCloseRequest = [this] { form_->RequestClose(forms::CloseReason::TaskManager); };
      connectorWindow_ = form_->Connector().hWnd();
      formWindow_ = form_->Handle();
      onRequest_ = [&](const testing_support::Request& r) {
        if (IsRecord(r, during)) c.unload(*this);
      };
      EXPECT_FALSE(form_->FormLoad());
      // The callback refers to this round's case and request code, so it must be gone before they
      // are.
      onRequest_ = nullptr;
      EXPECT_FALSE(form_->IsLoaded());
      EXPECT_FALSE(IsWindow(formWindow_));
      EXPECT_EQ(PrevFormWndProc(), 0);
      EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
      EXPECT_EQ(loop_.WatchCount(), 0u);
      const auto requests = host().Requests();
      ASSERT_FALSE(requests.empty());
      // Unlike a refused plugin, one that is unloaded during CD_CONNECT must still sign off, since
      // the host does register it.
      EXPECT_TRUE(IsMessage(requests.back(), zelmik::MSG_DISCONNECT)) << ::testing::PrintToString(Describe(requests));
      EXPECT_TRUE(QuitPosted());
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
}

TEST_F(PluginTest, LoadRegistersOptionSettingsExceptionAndSessionInThatOrderEveryTime) {
  Start(5);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const std::size_t before = RequestCount();
    EXPECT_EQ(Notify(zelmik::NTF_LOAD), 0);
    const auto requests = RequestsFrom(before);
    EXPECT_EQ(Describe(requests), kLoadSteps);
    ASSERT_EQ(requests.size(), 3u);
    // The exception is asked for the application's window, not for the form's.
    EXPECT_EQ(reinterpret_cast<HWND>(requests[2].wParam), app_.Handle());
    EXPECT_EQ(requests[1].wParam, 5u);  // the plugin number

    ASSERT_EQ(sessions_.calls.size(), static_cast<std::size_t>(round));
    const auto& call = sessions_.calls.back();
    EXPECT_TRUE(call.registers);
    EXPECT_EQ(call.hWnd, FormWindow());
    EXPECT_EQ(call.flags, static_cast<DWORD>(NOTIFY_FOR_THIS_SESSION));
    EXPECT_EQ(call.hostRequestsBefore, before + 3);  // after the three requests
  }
}

// A case sends its load values first, with a load only if there are any, then the later pairs in
// order; expected is what UnlockDesktop gives at the end.
struct OptionCase {
  const char* name;
  std::vector<std::int32_t> onLoad;                          // option 1 values answering LoadSettings
  std::vector<std::pair<std::int32_t, std::int32_t>> later;  // (ID, value) sent afterwards
  std::int16_t expected;
};

TEST_F(PluginTest, OptionOneSetsUnlockDesktopWheneverItComes) {
  // Some numbers would pass if they were cut to 16 bits: ID 65537 would become 1, and value 70000
  // would become 4464. The expected 4 and 6 show that such IDs and values are dropped whole.
  const OptionCase cases[] = {
      {"value during LoadSettings", {3}, {}, 3},
      {"later value replaces it", {3}, {{1, 2}}, 2},
      {"zero turns switching off", {3}, {{1, 0}}, 0},
      {"minus one", {}, {{1, -1}}, -1},
      {"other IDs are ignored", {4}, {{2, 9}, {0, 9}, {-1, 9}, {65537, 9}}, 4},
      {"16-bit limits", {}, {{1, 32767}}, 32767},
      {"16-bit lower limit", {}, {{1, -32768}}, -32768},
      {"beyond 16 bits leaves it as it was", {6}, {{1, 32768}, {1, -32769}, {1, 70000}}, 6},
      {"before Load too", {}, {{1, 5}}, 5},
  };
  Start();
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the value back to 0, so that a case cannot pass on what the one before it left.
    SendOption(1, 0);
    optionValuesOnLoad_ = c.onLoad;
    if (!c.onLoad.empty()) Notify(zelmik::NTF_LOAD);
    for (const auto& [id, value] : c.later) SendOption(id, value);
    EXPECT_EQ(form_->UnlockDesktop(), c.expected);
  }
}

// The desktop is sent as option 1, then the session event follows twice; switches says whether
// each of the two must bring a request.
struct UnlockCase {
  const char* name;
  std::int32_t unlockDesktop;
  WPARAM sessionEvent;
  bool switches;
};

TEST_F(PluginTest, OnlyAnUnlockWithAChosenDesktopSwitchesAndNoSessionMessageIsPassedOn) {
  // The host has four desktops here, yet 9 is expected to be sent on as it is: the plugin does not
  // check the number against the host's count.
  const UnlockCase cases[] = {
      {"unlock, desktop 3", 3, WTS_SESSION_UNLOCK, true},
      {"unlock, desktop beyond the host's count", 9, WTS_SESSION_UNLOCK, true},
      {"unlock, none", 0, WTS_SESSION_UNLOCK, false},
      {"unlock, nothing selected", -1, WTS_SESSION_UNLOCK, false},
      {"unlock, negative", -32768, WTS_SESSION_UNLOCK, false},
      {"lock", 3, WTS_SESSION_LOCK, false},
      {"logon", 3, WTS_SESSION_LOGON, false},
      {"logoff", 3, WTS_SESSION_LOGOFF, false},
      {"console connect", 3, WTS_CONSOLE_CONNECT, false},
      {"remote control", 3, WTS_SESSION_REMOTE_CONTROL, false},
      {"unknown code", 3, 0x12345678, false},
  };
  std::optional<WindowSpy> spy;
  // The spy is put on the window before FormLoad, so the form's own procedure comes to lie over
  // it. It therefore sees only what that procedure passes on.
  beforeFormLoad_ = [&spy](HWND form) { spy.emplace(form); };
  desktops_.names = {"A", "B", "C", "D"};
  StartAndLoad(5);
  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    SendOption(1, c.unlockDesktop);
    const std::size_t before = RequestCount();
    // Sent twice to show that an unlock with the same desktop as the last one still makes a
    // request of its own.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(SendFromOutside(FormWindow(), WM_WTSSESSION_CHANGE, c.sessionEvent, 1), 0);
    }
    const auto requests = RequestsFrom(before);
    if (c.switches) {
      ASSERT_EQ(requests.size(), 2u) << ::testing::PrintToString(Describe(requests));
      for (const auto& r : requests) {
        EXPECT_TRUE(IsMessage(r, zelmik::MSG_SWITCHDESKTOP));
        // The plugin number is in the high word: 5 shifted left by 16 bits is 0x00050000.
        EXPECT_EQ(r.wParam, 0x00050000u);  // Flags 0, plugin 5
        EXPECT_EQ(r.lParam, c.unlockDesktop);
      }
    } else {
      EXPECT_TRUE(requests.empty()) << ::testing::PrintToString(Describe(requests));
    }
  }
  EXPECT_FALSE(spy->Saw(WM_WTSSESSION_CHANGE));
  // The counter-check: without it, a spy that saw nothing at all would pass the line above.
  SendFromOutside(FormWindow(), WM_NULL);
  EXPECT_TRUE(spy->Saw(WM_NULL));  // other messages do go on
}

TEST_F(PluginTest, UnlockWithAPluginNumberBeyond16BitsIsAnsweredAndThePluginRunsOn) {
  // 40000 fits an unsigned 16-bit word but exceeds 32767, the largest signed one. The unlock must
  // then be answered with 0 and send no request, and must not bring the form down.
  StartAndLoad(40000);
  SendOption(1, 3);
  const std::size_t before = RequestCount();
  EXPECT_EQ(SendFromOutside(FormWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1), 0);
  EXPECT_TRUE(RequestsFrom(before).empty());
  EXPECT_TRUE(form_->IsLoaded());
  EXPECT_TRUE(IsWindow(FormWindow()));
  // Still serving the host.
  Notify(zelmik::NTF_LOAD);
  // Counted from before the unlock, so a switch request sent late would show up here too.
  EXPECT_EQ(Describe(RequestsFrom(before)), kLoadSteps);
}

TEST_F(PluginTest, ShutdownUnregistersAnswersTheHostThenDisconnectsAndUnloads) {
  std::optional<WindowSpy> spy;
  beforeFormLoad_ = [&spy](HWND form) { spy.emplace(form); };
  StartAndLoad(4);
  const std::size_t before = RequestCount();
  std::size_t requestsWhenAnswered = 0;
  // Starts at a value other than the expected 0, so that a send that never took place cannot pass
  // for an answer.
  LRESULT answer = -1;
  hostThread_->Run([&] {
    answer = SendMessageA(connectorWindow_, zelmik::NTF_SHUTDOWN, 0, 0);
    // Read on the host's thread as soon as its send returns, so a disconnect sent from within the
    // notification would already be counted.
    requestsWhenAnswered = host().Requests().size();
  });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(requestsWhenAnswered, before) << "the host must have its answer before the plugin leaves";
  // The disconnect comes only as the loop runs on, after the notification has been answered.
  ASSERT_TRUE(RunLoopUntil([&] { return RequestCount() > before; }));
  const auto requests = RequestsFrom(before);
  ASSERT_EQ(requests.size(), 1u) << ::testing::PrintToString(Describe(requests));
  EXPECT_TRUE(IsMessage(requests[0], zelmik::MSG_DISCONNECT));
  // Here the plugin number is the whole wParam, not its high word as in MSG_SWITCHDESKTOP.
  EXPECT_EQ(requests[0].wParam, 4u);
  EXPECT_EQ(requests[0].lParam, 0);

  ASSERT_EQ(sessions_.calls.size(), 2u) << "Shutdown unregisters the form from session notifications, once";
  EXPECT_FALSE(sessions_.calls[1].registers) << "Shutdown unregisters the form from session notifications";
  EXPECT_EQ(sessions_.calls[1].hWnd, FormWindow()) << "Shutdown unregisters the window it registered, the form's";
  EXPECT_TRUE(sessions_.calls[1].windowAlive) << "Shutdown unregisters the form before its window is destroyed";

  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(IsWindow(FormWindow()));
  EXPECT_TRUE(spy->Destroyed()) << "unload puts the previous form procedure back: the window's destruction reaches it";
  EXPECT_TRUE(spy->RestoredBeforeDestroy()) << "unload puts the previous form procedure back before the window goes";
  EXPECT_EQ(PrevFormWndProc(), 0) << "once put back, no previous form procedure is kept";
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  // Whatever comes later finds nothing to act on.
  EXPECT_EQ(SendFromOutside(connectorWindow_, zelmik::NTF_CONFIGURE), 0);
  // The one request is the disconnect; the late NTF_CONFIGURE has added none.
  EXPECT_EQ(RequestCount(), before + 1);
}

}  // namespace
}  // namespace plugin_tests

namespace plugin_tests {
namespace {

// The host may die just after it has registered the plugin, before the form
// looks up its process to watch it: there is no process left to wait on then,
// and the plugin must end rather than stay behind with nobody to end it.
TEST_F(PluginTest, AHostGoneBeforeItIsWatchedEndsThePlugin) {
  // The announcement of the reply block follows a successful registration, so the host's window
  // goes after the plugin has joined and before FormLoad is done. A window can be destroyed only
  // by the thread that made it, which is why this is done from the host's callback.
  onRequest_ = [this](const testing_support::Request& r) {
    if (IsRecord(r, zelmik::CD_SHAREDMEMORY)) DestroyWindow(host().Window());
  };
  form_ = std::make_unique<resumora::frmResumora>(loop_, sessions_);
  // The load must fail although the host accepted the registration.
  EXPECT_FALSE(form_->FormLoad());
  onRequest_ = nullptr;
  EXPECT_FALSE(form_->IsLoaded());
  EXPECT_FALSE(form_->Connector().IsConnected());
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
}

}  // namespace
}  // namespace plugin_tests
