// Where the plugin asks to stand when Windows ends the session: Windows acts
// on it only at a real logoff or shutdown (and Wine not at all), so the test
// looks at what the plugin asks.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "ShutdownOrder.h"

namespace plugin_tests {
namespace {

struct ShutdownCall {
  DWORD level;
  DWORD flags;
};
std::vector<ShutdownCall> shutdownCalls;

BOOL WINAPI RecordShutdownParameters(DWORD level, DWORD flags) {
  shutdownCalls.push_back({level, flags});
  return TRUE;
}

TEST(ShutdownOrder, ThePluginIsEndedBeforeApplicationsOfTheDefaultLevelAndNeverWaitedFor) {
  shutdownCalls.clear();
  resumora::EndBeforeTheHostAtShutdown(&RecordShutdownParameters);
  ASSERT_EQ(shutdownCalls.size(), 1u);
  // Applications get 0x280 unless they choose; higher levels are ended first,
  // and 0x100 to 0x3FF is the applications' range.
  EXPECT_GT(shutdownCalls[0].level, 0x280u);
  EXPECT_LE(shutdownCalls[0].level, 0x3FFu);
  EXPECT_EQ(shutdownCalls[0].flags, static_cast<DWORD>(SHUTDOWN_NORETRY)) << "no retry dialog for the plugin";
}

// Wine keeps what a process asked for, for that process.
TEST(ShutdownOrder, ByDefaultItAsksWindows) {
  resumora::EndBeforeTheHostAtShutdown();
  DWORD level = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetProcessShutdownParameters(&level, &flags));
  EXPECT_EQ(level, resumora::kShutdownLevel);
  EXPECT_EQ(flags, static_cast<DWORD>(SHUTDOWN_NORETRY));
}

}  // namespace
}  // namespace plugin_tests
