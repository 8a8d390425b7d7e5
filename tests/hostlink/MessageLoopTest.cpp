// The kit's message loop for plugins: it ends on WM_QUIT, and at once when
// the host's window has already gone.
#include <gtest/gtest.h>
#include <windows.h>

#include "zelmik/MessageLoop.h"

namespace hostlink_tests {
namespace {

HWND MakeWindow() {
  return CreateWindowExA(0, "STATIC", "stand-in host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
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
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

}  // namespace
}  // namespace hostlink_tests
