// The real session-notification wrapper, through stand-ins for the Wtsapi32
// functions it calls: what it asks of Windows and what it makes of the answers.
#include <gtest/gtest.h>
#include <windows.h>
#include <wtsapi32.h>

#include <vector>

#include "SessionNotifications.h"

namespace plugin_tests {
namespace {

struct WtsCall {
  bool registers;
  HWND hWnd;
  DWORD flags;
  bool operator==(const WtsCall&) const = default;
};

void PrintTo(const WtsCall& c, std::ostream* out) {
  *out << (c.registers ? "register " : "unregister ") << c.hWnd;
  if (c.registers) *out << " flags " << c.flags;
}

// What the stand-ins were asked, and how the next registration answers.
// Plain functions cannot carry state of their own: one test at a time uses it.
struct Wtsapi {
  std::vector<WtsCall> calls;
  BOOL registerResult = TRUE;
  DWORD registerError = 0;
};
Wtsapi wtsapi;

BOOL WINAPI RecordRegister(HWND hWnd, DWORD flags) {
  wtsapi.calls.push_back({true, hWnd, flags});
  SetLastError(wtsapi.registerError);
  return wtsapi.registerResult;
}

BOOL WINAPI RecordUnregister(HWND hWnd) {
  wtsapi.calls.push_back({false, hWnd, 0});
  return TRUE;
}

class WtsSessionNotificationsTest : public ::testing::Test {
 protected:
  WtsSessionNotificationsTest() { wtsapi = Wtsapi{}; }
  resumora::WtsSessionNotifications sessions_{resumora::WtsFunctions{&RecordRegister, &RecordUnregister}};
  // Two windows, so that an unregistration shows which one it names.
  const HWND form_ = reinterpret_cast<HWND>(0x1234);
  const HWND other_ = reinterpret_cast<HWND>(0x5678);
};

TEST_F(WtsSessionNotificationsTest, UnregisterTellsWindowsToForgetTheWindowItRegistered) {
  ASSERT_EQ(sessions_.Register(form_, NOTIFY_FOR_THIS_SESSION), 0u);
  ASSERT_EQ(sessions_.Register(other_, NOTIFY_FOR_ALL_SESSIONS), 0u);
  sessions_.Unregister(form_);
  const std::vector<WtsCall> expected = {{true, form_, NOTIFY_FOR_THIS_SESSION},
                                         {true, other_, NOTIFY_FOR_ALL_SESSIONS},
                                         {false, form_, 0}};
  EXPECT_EQ(wtsapi.calls, expected)
      << "Unregister calls WTSUnRegisterSessionNotification for the window, once; Register passes window and flags on";
}

TEST_F(WtsSessionNotificationsTest, RegisterAnswersZeroOrTheErrorWindowsGave) {
  const struct {
    const char* name;
    BOOL result;
    DWORD lastError;
    DWORD expected;
  } cases[] = {
      {"success", TRUE, 0, 0},
      {"success with a stale error code", TRUE, ERROR_ACCESS_DENIED, 0},
      {"session services not started yet", FALSE, RPC_S_INVALID_BINDING, RPC_S_INVALID_BINDING},
      {"refused", FALSE, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"failure without an error code", FALSE, 0, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wtsapi.registerResult = c.result;
    wtsapi.registerError = c.lastError;
    EXPECT_EQ(sessions_.Register(form_, NOTIFY_FOR_THIS_SESSION), c.expected);
  }
  EXPECT_EQ(wtsapi.calls.size(), std::size(cases)) << "one call of Windows per registration, no retry";
}

TEST(WtsFunctions, ByDefaultTheWrapperCallsWtsapi32) {
  const resumora::WtsFunctions system;
  EXPECT_EQ(system.RegisterSessionNotification, &WTSRegisterSessionNotification);
  EXPECT_EQ(system.UnRegisterSessionNotification, &WTSUnRegisterSessionNotification);
}

}  // namespace
}  // namespace plugin_tests
