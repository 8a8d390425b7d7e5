// The utility layer's window table (zelmik/internal/WindowTable.h): a window
// is bound to the object whose Create made it and to nothing else, whatever
// other threads and programs do meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "zelmik/internal/WindowTable.h"

namespace hostlink_tests {
namespace {

struct Owner {
  // Served by the table's own window procedure, from its window's WM_NCCREATE on.
  LRESULT OnMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE && onCreate) onCreate();
    if (uMsg == WM_APP && onMessage) onMessage();
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
  std::function<void()> onCreate;   // runs inside its window's WM_CREATE
  std::function<void()> onMessage;  // runs inside its window's WM_APP
};

constinit zelmik::internal::WindowTable<Owner> table;
constexpr char kClass[] = "HostlinkWindowTableTest";

// A message-only window of the table's class, made without Create: bound to nothing.
HWND PlainWindow() {
  static const ATOM registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &zelmik::internal::WindowProcedure<Owner, table, &Owner::OnMessage>;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    return RegisterClassA(&wc);
  }();
  EXPECT_NE(registered, 0);
  return CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Destroys its window and forgets its owner at the end of the test.
struct Made {
  Made(Owner& owner, HWND window) : owner(owner), window(window) {}
  ~Made() {
    DestroyWindow(window);
    table.Unbind(&owner);
  }
  Owner& owner;
  HWND window;
};

HWND CreateFor(Owner& owner, const std::function<void()>& meanwhile = {}) {
  return table.Create(&owner, [&] {
    if (meanwhile) meanwhile();
    return PlainWindow();
  });
}

// Runs `work` on a thread of its own while this thread answers what is sent to its windows.
void OnAnotherThread(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    work();
    done = true;
  });
  while (!done) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  other.join();
}

TEST(WindowTable, AWindowCreatedInsideAnotherWindowsCreationGetsItsOwnObject) {
  // Inside the outer window's WM_CREATE: one window through Create, one
  // without, which no object owns.
  Owner outer, inner;
  HWND innerWindow = nullptr, unowned = nullptr;
  outer.onCreate = [&] {
    innerWindow = CreateFor(inner);
    unowned = PlainWindow();
  };
  Made made(outer, CreateFor(outer));
  Made innerMade(inner, innerWindow);
  ASSERT_NE(made.window, nullptr);
  ASSERT_NE(innerWindow, nullptr);
  ASSERT_NE(unowned, nullptr);
  EXPECT_EQ(table.Find(made.window), &outer);
  EXPECT_EQ(table.Find(innerWindow), &inner);
  EXPECT_EQ(table.Find(unowned), nullptr) << "a window made without Create took the outer creation's object";
  DestroyWindow(unowned);
}

TEST(WindowTable, AWindowCreatedWhileAnotherThreadsMessageIsHandledIsBound) {
  // As a plugin makes its dialog when the host, another process, sends it a
  // notification: the creation runs inside a message sent from outside.
  Owner host, created;
  HWND made = nullptr;
  host.onMessage = [&] { made = CreateFor(created); };
  Made hostMade(host, CreateFor(host));
  OnAnotherThread([&] { SendMessageA(hostMade.window, WM_APP, 0, 0); });
  Made createdMade(created, made);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(table.Find(made), &created);
}

TEST(WindowTable, AnotherThreadsWindowTakesNothingFromACreationInProgress) {
  Owner owner;
  HWND stranger = nullptr;
  Owner* strangerOwner = &owner;
  Made made(owner, CreateFor(owner, [&] {
              OnAnotherThread([&] {
                stranger = PlainWindow();
                strangerOwner = table.Find(stranger);
                DestroyWindow(stranger);
              });
            }));
  ASSERT_NE(stranger, nullptr);
  EXPECT_EQ(strangerOwner, nullptr) << "a window of another thread was bound to this thread's object";
  EXPECT_EQ(table.Find(made.window), &owner);
}

TEST(WindowTable, AWmNcCreateSentFromOutsideBindsNothing) {
  // Sent while a creation is in progress on the windows' own thread, to a
  // bound window and to one of the class that nothing owns, with a
  // CREATESTRUCT that points at another object.
  Owner first, second, decoy;
  Made firstMade(first, CreateFor(first));
  HWND unowned = PlainWindow();
  ASSERT_NE(unowned, nullptr);
  Made secondMade(second, CreateFor(second, [&] {
                    OnAnotherThread([&] {
                      CREATESTRUCTA create{};
                      create.lpCreateParams = &decoy;
                      for (HWND target : {firstMade.window, unowned})
                        SendMessageA(target, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
                    });
                  }));
  EXPECT_EQ(table.Find(firstMade.window), &first);
  EXPECT_EQ(table.Find(unowned), nullptr);
  EXPECT_EQ(table.Find(secondMade.window), &second) << "the creation's own window lost its object";
  DestroyWindow(unowned);
}

}  // namespace
}  // namespace hostlink_tests
