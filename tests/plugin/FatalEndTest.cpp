// A fatal error ends the process at once, through TerminateProcess on itself
// with the fatal error's code (the process test ProbeOfTheTerminateHandler
// runs the real handler in a process of its own).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "ExitCodes.h"
#include "FatalEnd.h"

namespace plugin_tests {
namespace {

struct Ending {
  HANDLE process;
  UINT code;
};
std::vector<Ending> endings;

BOOL WINAPI RecordTerminate(HANDLE process, UINT code) {
  endings.push_back({process, code});
  return TRUE;  // the real one does not come back for its own process
}

TEST(FatalEnd, TerminatesThisProcessWithTheFatalErrorsCode) {
  endings.clear();
  resumora::EndAtOnce({&RecordTerminate});
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_EQ(endings[0].process, GetCurrentProcess());
  EXPECT_EQ(endings[0].code, 3u);
  EXPECT_EQ(resumora::ToUint(resumora::ExitCode::FatalError), 3u);
}

}  // namespace
}  // namespace plugin_tests
