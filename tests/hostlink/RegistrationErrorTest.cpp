// RegistrationError: what Windows said about a registration that came back 0.
// Windows drops a lower integrity level's WM_COPYDATA to a higher one with
// ERROR_ACCESS_DENIED; Wine has no integrity levels, so the host of these
// tests, on the test's own thread (its window procedure runs inside
// SendMessageA), leaves that error behind itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "RecordingEvents.h"
#include "zelmik/Protocol.h"
#include "zelmik/Zelmik.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::Request;
using zelmik::Zelmik;

struct Case {
  const char* name;
  DWORD staleError;   // the thread's last error before Connect
  LRESULT answer;     // the host's answer to CD_CONNECT
  DWORD errorOnSend;  // left by the registration's SendMessageA; 0: none
  DWORD expected;
};

TEST(RegistrationError, IsTheSendsErrorOnlyWhenTheAnswerIsZero) {
  const Case cases[] = {
      {"dropped by Windows", 0, 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"refused with 0, an older error on the thread", ERROR_ACCESS_DENIED, 0, 0, 0},
      {"refused with a negative number", 0, -1, ERROR_ACCESS_DENIED, 0},
      {"accepted", ERROR_ACCESS_DENIED, 7, ERROR_ACCESS_DENIED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (!r.IsRecord() || r.code != zelmik::CD_CONNECT) return 0;
      if (c.errorOnSend != 0) SetLastError(c.errorOnSend);
      return c.answer;
    });
    auto connector = Zelmik::Create();
    SetLastError(c.staleError);
    EXPECT_EQ(connector->Connect(L"Resumora"), c.answer > 0);
    EXPECT_EQ(connector->RegistrationError(), c.expected);
  }
}

TEST(RegistrationError, EveryConnectStartsAfresh) {
  auto connector = Zelmik::Create();
  {
    FakeHost host;
    host.SetAnswer([](const Request&) -> LRESULT {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    });
    ASSERT_FALSE(connector->Connect(L"Resumora"));
    ASSERT_EQ(connector->RegistrationError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    connector->Disconnect();
  }
  EXPECT_FALSE(connector->Connect(L"Resumora")) << "no host now";
  EXPECT_EQ(connector->RegistrationError(), 0u) << "nothing was sent";
  FakeHost host;
  host.SetPluginNumber(3);
  EXPECT_TRUE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->RegistrationError(), 0u);
}

// The host's messages reach the plugin's handlers while the registration
// waits; what a handler leaves in the thread's last error is no error of the
// registration.
TEST(RegistrationError, WhatAHandlerLeavesDuringTheWaitDoesNotCount) {
  testing_support::HostThread thread;
  RecordingEvents events;
  auto connector = Zelmik::Create(&events);
  const HWND plugin = connector->hWnd();
  events.onEvent = [](const std::string&) { SetLastError(ERROR_ACCESS_DENIED); };
  thread.Host().SetAnswer([&](const Request& r) -> LRESULT {
    if (r.IsRecord() && r.code == zelmik::CD_CONNECT) SendMessageA(plugin, zelmik::NTF_LOAD, 0, 0);
    return 0;
  });
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  EXPECT_EQ(events.log, std::vector<std::string>{"Load"});
  EXPECT_EQ(connector->RegistrationError(), 0u) << "the handler's error was taken for the registration's";
  thread.Host().SetAnswer(nullptr);
}

}  // namespace
}  // namespace hostlink_tests
