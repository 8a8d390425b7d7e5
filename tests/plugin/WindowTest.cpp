// The window layer's binding of objects to windows, where creation goes wrong.
#include <gtest/gtest.h>
#include <windows.h>

#include "forms/Window.h"

namespace {

// A window that refuses to be created in its own WM_CREATE, as a window
// whose set-up fails does: Windows then destroys it before CreateWindowEx returns.
class RefusingWindow : public forms::Window {
 public:
  bool Make() {
    RegisterWindowClass("ResumoraTestRefusing");
    return Create("ResumoraTestRefusing", "refusing", WS_OVERLAPPED, 0, 0, 0, 10, 10, nullptr);
  }
  HWND seen = nullptr;

 protected:
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_CREATE) {
      seen = Handle();
      return -1;
    }
    return Window::HandleMessage(uMsg, wParam, lParam);
  }
};

TEST(WindowLayer, AWindowRefusedAfterItsFirstMessageLeavesNoBinding) {
  RefusingWindow window;
  EXPECT_FALSE(window.Make()) << "Create reports a window that Windows destroyed as made";
  ASSERT_NE(window.seen, nullptr) << "the object was bound when its window was made";
  EXPECT_FALSE(IsWindow(window.seen));
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(forms::Window::FromHandle(window.seen), nullptr) << "the table keeps an entry for a window that is gone";
}

}  // namespace
