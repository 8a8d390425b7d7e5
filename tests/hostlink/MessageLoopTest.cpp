// The kit's message loop for plugins: it ends on WM_QUIT, at once when the
// host's window has already gone, and once the plugin has left the host,
// also when the host's Shutdown came inside a menu's or a move's loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "FakeHost.h"
#include "ModalLoopState.h"
#include "RecordingEvents.h"
#include "zelmik/MessageLoop.h"
#include "zelmik/Protocol.h"
#include "zelmik/Zelmik.h"

namespace hostlink_tests {
namespace {

using testing_support::HostThread;
using testing_support::Request;

HWND MakeWindow() {
  return CreateWindowExA(0, "STATIC", "stand-in host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Leaves the queue empty for the next case. A shown window's WM_PAINT comes
// back until it has been dispatched (painted).
void DrainQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_TIMER) DispatchMessageA(&msg);
  }
}

TEST(MessageLoop, EndsOnQuitWithItsCodeOrAtOnceWhenTheHostHasGone) {
  struct Case {
    const char* name;
    bool hostGone;
    int expected;
  };
  for (const Case& c : {Case{"the host alive: WM_QUIT's code", false, 3},
                        Case{"the host gone before the loop: its ended code", true, 7}}) {
    SCOPED_TRACE(c.name);
    HWND host = MakeWindow();
    ASSERT_NE(host, nullptr);
    if (c.hostGone) DestroyWindow(host);
    PostQuitMessage(3);  // ends the loop all the same, should it not see the host gone
    EXPECT_EQ(zelmik::RunMessageLoop(host, 7), c.expected);
    if (!c.hostGone) DestroyWindow(host);
    DrainQueue();
  }
}

TEST(MessageLoop, AConnectorThatIsNotConnectedEndsItAtOnce) {
  zelmik::Zelmik::Ptr connector = zelmik::Zelmik::Create();
  PostQuitMessage(3);  // ends the loop all the same, should it wait
  EXPECT_EQ(zelmik::RunMessageLoop(*connector, 7), 0);
  DrainQueue();
}

// A timer procedure that nobody set, named by a WM_TIMER that another
// program posts.
std::atomic<int> foreignTimerCalls{0};
void CALLBACK ForeignTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++foreignTimerCalls; }

TEST(MessageLoop, AWmTimerNamingAProcedureIsNotDispatched) {
  HostThread thread;
  RecordingEvents events;
  zelmik::Zelmik::Ptr connector = zelmik::Zelmik::Create(&events);
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  HWND target = MakeWindow();
  ASSERT_NE(target, nullptr);
  const std::function<int()> loops[] = {
      [&] { return zelmik::RunMessageLoop(*connector); },
      [&] { return zelmik::RunMessageLoop(connector->HostWnd()); },
  };
  for (const auto& loop : loops) {
    foreignTimerCalls = 0;
    PostMessageA(target, WM_TIMER, 1, reinterpret_cast<LPARAM>(&ForeignTimerProc));
    PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, 1, reinterpret_cast<LPARAM>(&ForeignTimerProc));
    PostQuitMessage(4);
    EXPECT_EQ(loop(), 4);
    EXPECT_EQ(foreignTimerCalls, 0) << "the loop called a timer procedure that another program named";
  }
  DestroyWindow(target);
  connector->Disconnect();
  DrainQueue();
}

// What a test that would otherwise hang sends to its window: the modal loop
// is closed from inside the plugin's thread (a WM_QUIT ends Wine's move loop
// and is lost there), and the loop told to end.
constexpr UINT kGiveUp = WM_APP + 1;
// Opens the window's system menu at the point in lParam (the taskbar sends it).
constexpr UINT kPopupSystemMenu = 0x0313;
constexpr int kGaveUp = 99;
bool gaveUp = false;

LRESULT CALLBACK GiveUpWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != kGiveUp) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  gaveUp = true;
  EndMenu();
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  PostQuitMessage(kGaveUp);
  return 0;
}

// A top-level window of the plugin's thread, shown, with a system menu.
class TopLevelWindow {
 public:
  TopLevelWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &GiveUpWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MessageLoopTestWindow";
    RegisterClassA(&wc);  // fails harmlessly once it exists
    hWnd_ = CreateWindowExA(0, wc.lpszClassName, "settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                            nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TopLevelWindow() { DestroyWindow(hWnd_); }
  HWND Handle() const { return hWnd_; }

 private:
  HWND hWnd_ = nullptr;
};

struct ModalLoop {
  const char* name;
  UINT message;  // posted to the window
  WPARAM wParam;
  LPARAM lParam;
};

std::size_t CountOf(const std::vector<Request>& requests, UINT message) {
  std::size_t count = 0;
  for (const Request& r : requests) count += (!r.IsRecord() && r.message == message) ? 1 : 0;
  return count;
}

TEST(MessageLoop, EndsOnceTheShutdownHandlerHasLeftWhileAMenuOrAMoveRuns) {
  const ModalLoop loops[] = {
      {"the system menu from the keyboard", WM_SYSCOMMAND, SC_KEYMENU, ' '},
      {"the system menu at a point", kPopupSystemMenu, 0, MAKELPARAM(120, 120)},
      {"a move", WM_SYSCOMMAND, SC_MOVE, 0},
      {"a size", WM_SYSCOMMAND, SC_SIZE, 0},
  };
  for (const ModalLoop& modal : loops) {
    SCOPED_TRACE(modal.name);
    HostThread thread;
    RecordingEvents events;
    zelmik::Zelmik::Ptr connector = zelmik::Zelmik::Create(&events);
    ASSERT_TRUE(connector->Connect(L"Resumora"));
    events.onEvent = [&](const std::string& event) {
      if (event != "Shutdown") return;
      connector->Leave();
      zelmik::EndModalLoops();
    };
    TopLevelWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    // Another program, as the host is: it waits until the plugin's thread is
    // in the modal loop, then sends Shutdown. Should the loop not end, it
    // gives up, after a guard against hangs, in a way that fails the test.
    const DWORD pluginThread = GetCurrentThreadId();
    const HWND connectorWindow = connector->hWnd();
    std::atomic<bool> sawModalLoop{false};
    std::atomic<bool> loopEnded{false};
    std::thread host([&] {
      for (int i = 0; i < 1000 && !testing_support::InModalLoop(pluginThread); ++i) Sleep(10);
      sawModalLoop = testing_support::InModalLoop(pluginThread);
      SendMessageA(connectorWindow, zelmik::NTF_SHUTDOWN, 0, 0);
      for (int i = 0; i < 1000 && !loopEnded; ++i) Sleep(10);
      DWORD_PTR ignored = 0;
      while (!loopEnded) SendMessageTimeoutA(window.Handle(), kGiveUp, 0, 0, SMTO_NORMAL, 1000, &ignored);
    });
    gaveUp = false;
    PostMessageA(window.Handle(), modal.message, modal.wParam, modal.lParam);
    const int code = zelmik::RunMessageLoop(*connector, kGaveUp + 1);
    loopEnded = true;
    host.join();
    EXPECT_TRUE(sawModalLoop) << "the modal loop never ran";
    EXPECT_FALSE(gaveUp) << "the loop did not end after the plugin left";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(connector->IsConnected());
    EXPECT_EQ(CountOf(thread.Host().Requests(), zelmik::MSG_DISCONNECT), 1u);
    EXPECT_FALSE(testing_support::InModalLoop(pluginThread)) << "the modal loop still runs";
    DrainQueue();
  }
}

}  // namespace
}  // namespace hostlink_tests
