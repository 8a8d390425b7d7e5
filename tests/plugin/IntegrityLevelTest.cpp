// The plugin and its host at other integrity levels. Wine has none (every
// token reads the same), so the tokens are staged through the table of Win32
// functions that the comparison calls, and a dropped registration through a
// host on the test's own thread that leaves ERROR_ACCESS_DENIED behind, as
// Windows' SendMessageA does.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "IntegrityLevel.h"
#include "JoinHost.h"
#include "PluginFixture.h"
#include "frmResumora.h"
#include "zelmik/Protocol.h"

namespace plugin_tests {
namespace {

using resumora::ExitCode;
using resumora::LevelComparison;
using resumora::TokenFunctions;

// Windows numbers these levels in rising order, low below medium below high, so a plain numeric
// comparison tells which side runs higher.
constexpr DWORD kLow = SECURITY_MANDATORY_LOW_RID;
constexpr DWORD kMedium = SECURITY_MANDATORY_MEDIUM_RID;
constexpr DWORD kHigh = SECURITY_MANDATORY_HIGH_RID;

// What the fake functions answer. Plain functions cannot capture, so the
// staging is one value of this file.
struct Staged {
  // The medium defaults make an untouched Staged the case of two equal levels, so a test states
  // only what differs from that.
  std::optional<DWORD> pluginLevel = kMedium;  // none: the token cannot be opened
  bool hostOpens = true;                       // OpenProcess on the host
  std::optional<DWORD> hostLevel = kMedium;
  // The two bad labels still carry the staged level number, so a reader that looked at the number
  // alone would take them for valid.
  enum class Label { Good, SidOutsideBuffer, NotAMandatoryLabel } hostLabel = Label::Good;
  // Seen:
  std::vector<DWORD> openProcessAccess;
  // Goes up with each successful open and down with each close of a known handle, so 0 at the end
  // means that every handle was given back.
  int openHandles = 0;
};
// Shared by all the fakes: a test writes the staging here before the comparison runs, and reads
// back afterwards what the fakes noted.
Staged staged;

// Made-up values that the fakes only compare. They differ from each other so that a process handle
// passed where a token belongs is refused.
const HANDLE kHostProcess = reinterpret_cast<HANDLE>(0x7100);
const HANDLE kPluginToken = reinterpret_cast<HANDLE>(0x7200);
const HANDLE kHostToken = reinterpret_cast<HANDLE>(0x7300);

HANDLE WINAPI FakeOpenProcess(DWORD access, BOOL, DWORD) {
  // Noted before the refusal below, so the access asked for is checked even when the host cannot
  // be opened.
  staged.openProcessAccess.push_back(access);
  if (!staged.hostOpens) return nullptr;
  ++staged.openHandles;
  return kHostProcess;
}

BOOL WINAPI FakeOpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
  // The plugin's own process comes as the GetCurrentProcess pseudo-handle, not through
  // FakeOpenProcess, and so is never counted as open.
  const bool own = process == GetCurrentProcess();
  if (!own && process != kHostProcess) return FALSE;
  // Tests whether a level is staged, not its value. A side without one yields no token, which is
  // why FakeGetTokenInformation can dereference the level of any token it accepts.
  if (!(own ? staged.pluginLevel : staged.hostLevel)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ++staged.openHandles;
  *token = own ? kPluginToken : kHostToken;
  return TRUE;
}

// A SID that lies outside any buffer handed in.
BYTE elsewhere[SECURITY_MAX_SID_SIZE];

BOOL WINAPI FakeGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size,
                                    PDWORD needed) {
  if (kind != TokenIntegrityLevel || (token != kPluginToken && token != kHostToken)) return FALSE;
  const bool host = token == kHostToken;
  *needed = sizeof(TOKEN_MANDATORY_LABEL) + GetSidLengthRequired(1);
  // The needed size is already written at this point, so a first call with too small a buffer
  // fails but tells the caller how much to allocate. The SID's share is 12 bytes: 8 fixed and 4
  // for its one sub-authority.
  if (size < *needed) return FALSE;
  auto* label = static_cast<TOKEN_MANDATORY_LABEL*>(buffer);
  // The SID directly follows the label structure in the same buffer, and the label points to it.
  PSID sid = static_cast<BYTE*>(buffer) + sizeof(TOKEN_MANDATORY_LABEL);
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
  // Only the authority changes. With the host staged at high, a reader that skipped the authority
  // would answer "host higher" instead of "same or unknown".
  if (host && staged.hostLabel == Staged::Label::NotAMandatoryLabel) authority = SECURITY_NT_AUTHORITY;
  // The SID itself stays well formed, with the staged level in it; only its place is wrong. This
  // has to precede InitializeSid, which then fills the memory outside the buffer.
  if (host && staged.hostLabel == Staged::Label::SidOutsideBuffer) sid = elsewhere;
  InitializeSid(sid, &authority, 1);
  *GetSidSubAuthority(sid, 0) = host ? *staged.hostLevel : *staged.pluginLevel;
  label->Label.Sid = sid;
  label->Label.Attributes = SE_GROUP_INTEGRITY;
  return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
  // An unknown handle leaves the count alone, so closing the wrong one shows up as a handle still
  // open. A double close drives the count below 0, which also fails the check for 0.
  if (handle != kHostProcess && handle != kPluginToken && handle != kHostToken) return FALSE;
  --staged.openHandles;
  return TRUE;
}

constexpr TokenFunctions kFakeTokens{&FakeOpenProcess, &FakeOpenProcessToken, &FakeGetTokenInformation,
                                     &FakeCloseHandle};

std::vector<std::string> debugLines;
void WINAPI RecordLine(LPCSTR line) { debugLines.emplace_back(line); }

// Gives the comparisons words, so that a failed EXPECT_STREQ prints "host higher" rather than a
// bare number.
const char* Name(LevelComparison comparison) {
  switch (comparison) {
    case LevelComparison::SameOrUnknown: return "same or unknown";
    case LevelComparison::HostHigher: return "host higher";
    case LevelComparison::PluginHigher: return "plugin higher";
  }
  return "?";
}

class IntegrityLevels : public ::testing::Test {
 protected:
  // The staging and the recorded lines are globals that outlive a test, so each test starts by
  // resetting both.
  void SetUp() override {
    staged = Staged();
    debugLines.clear();
  }
};

TEST_F(IntegrityLevels, TheComparisonWithTheHost) {
  struct Case {
    const char* name;
    Staged staging;
    DWORD hostProcessId;
    LevelComparison expected;
  };
  // Any number but 0 will do, as FakeOpenProcess ignores the id; 0 stands for no host found.
  const DWORD someProcess = 4242;
  auto with = [](auto change) {
    Staged s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"both medium", Staged(), someProcess, LevelComparison::SameOrUnknown},
      {"host elevated", with([](Staged& s) { s.hostLevel = kHigh; }), someProcess, LevelComparison::HostHigher},
      {"plugin elevated", with([](Staged& s) { s.pluginLevel = kHigh; }), someProcess, LevelComparison::PluginHigher},
      {"plugin low, host medium", with([](Staged& s) { s.pluginLevel = kLow; }), someProcess,
       LevelComparison::HostHigher},
      {"no host found", with([](Staged& s) { s.hostLevel = kHigh; }), 0, LevelComparison::SameOrUnknown},
      {"host process not to be opened", with([](Staged& s) { s.hostOpens = false; }), someProcess,
       LevelComparison::SameOrUnknown},
      {"host token not to be opened", with([](Staged& s) { s.hostLevel.reset(); }), someProcess,
       LevelComparison::SameOrUnknown},
      {"own token not to be opened", with([](Staged& s) { s.pluginLevel.reset(); }), someProcess,
       LevelComparison::SameOrUnknown},
      {"host label's SID outside the answer",
       with([](Staged& s) { s.hostLevel = kHigh, s.hostLabel = Staged::Label::SidOutsideBuffer; }), someProcess,
       LevelComparison::SameOrUnknown},
      {"host label not a mandatory label",
       with([](Staged& s) { s.hostLevel = kHigh, s.hostLabel = Staged::Label::NotAMandatoryLabel; }), someProcess,
       LevelComparison::SameOrUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy also brings an empty access list and a handle count of 0, so nothing carries over
    // from the case before.
    staged = c.staging;
    EXPECT_STREQ(Name(resumora::CompareWithHost(c.hostProcessId, kFakeTokens)), Name(c.expected));
    for (DWORD access : staged.openProcessAccess) {
      EXPECT_EQ(access, static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION)) << "asked for more than Windows grants";
    }
    EXPECT_EQ(staged.openHandles, 0) << "a handle left open";
  }
}

TEST_F(IntegrityLevels, TheRealTokensUnderWineAreReadAndAlike) {
  // Uses the real Win32 functions, not the fakes. Passing the test's own process id as the host
  // below makes both sides the same process, whose levels must be equal.
  const std::optional<DWORD> own = resumora::IntegrityLevelOf(GetCurrentProcess());
  ASSERT_TRUE(own.has_value());
  EXPECT_GE(*own, kLow);
  EXPECT_STREQ(Name(resumora::CompareWithHost(GetCurrentProcessId())), Name(LevelComparison::SameOrUnknown));
}

TEST_F(IntegrityLevels, OnlyAnAccessDeniedRegistrationToAHostStillThereSaysItIsHigher) {
  EXPECT_EQ(resumora::FromRegistrationError(ERROR_ACCESS_DENIED, true), LevelComparison::HostHigher);
  EXPECT_EQ(resumora::FromRegistrationError(ERROR_ACCESS_DENIED, false), LevelComparison::SameOrUnknown)
      << "a host that died during the wait";
  for (DWORD other : {DWORD{ERROR_SUCCESS}, DWORD{ERROR_INVALID_WINDOW_HANDLE}, DWORD{ERROR_TIMEOUT}}) {
    EXPECT_EQ(resumora::FromRegistrationError(other, true), LevelComparison::SameOrUnknown) << other;
  }
}

// The whole join, with the real form and connector and a host on this thread.
TEST_F(IntegrityLevels, JoiningTheHost) {
  struct Case {
    const char* name;
    std::optional<DWORD> pluginLevel, hostLevel;
    // The host's answer to CD_CONNECT: 1 accepts the plugin; 0 is what a refused and a dropped
    // registration both return, leaving the error code to tell them apart.
    LRESULT registrationAnswer;
    DWORD errorOnSend;                 // left by the registration's SendMessageA
    bool hostDies;                     // its window goes before it answers
    std::optional<ExitCode> expected;  // none: loaded, the loop runs
    std::size_t registrations;         // CD_CONNECT requests the host saw
    const char* lineSays;              // the debug line, or nullptr for none
  };
  // Two readable levels that differ end the join before any registration, hence 0 requests. An
  // unreadable host level lets the registration go ahead, and its outcome then decides: 0 with
  // ERROR_ACCESS_DENIED means an elevated host, 0 without an error just ends.
  const Case cases[] = {
      {"alike", kMedium, kMedium, 1, 0, false, std::nullopt, 1, nullptr},
      {"host elevated, its token readable", kMedium, kHigh, 1, 0, false, ExitCode::HostElevated, 0,
       "Zelmik runs elevated"},
      {"plugin elevated", kHigh, kMedium, 1, 0, false, ExitCode::PluginElevated, 0, "Resumora runs elevated"},
      {"host's token closed to us, registration dropped", kMedium, std::nullopt, 0, ERROR_ACCESS_DENIED, false,
       ExitCode::HostElevated, 1, "Zelmik runs elevated"},
      {"host's token closed to us, registration refused", kMedium, std::nullopt, 0, 0, false, ExitCode::Ended, 1,
       nullptr},
      {"host's token closed to us, registration accepted", kMedium, std::nullopt, 1, 0, false, std::nullopt, 1,
       nullptr},
      // What Wine's SendMessageA leaves when the host's process dies inside it.
      {"host gone during the registration", kMedium, kMedium, 0, ERROR_ACCESS_DENIED, true, ExitCode::Ended, 1,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    staged = Staged();
    staged.pluginLevel = c.pluginLevel;
    staged.hostLevel = c.hostLevel;
    debugLines.clear();
    {
      testing_support::FakeHost host;
      host.SetAnswer([&](const testing_support::Request& r) -> LRESULT {
        if (!r.IsRecord() || r.code != zelmik::CD_CONNECT) return 0;
        // Comes before SetLastError, since destroying the window could itself change the thread's
        // last error.
        if (c.hostDies) DestroyWindow(host.Window());
        // The last error is kept per thread, and a send to a window of the same thread runs its
        // procedure directly, so the value set here is there for the sender to read.
        if (c.errorOnSend != 0) SetLastError(c.errorOnSend);
        return c.registrationAnswer;
      });
      // The loop and the sessions are declared before the form that is built on them, so they are
      // destroyed after it; the host outlives all three.
      forms::MessageLoop loop;
      RecordingSessions sessions;
      resumora::frmResumora form(loop, sessions);
      const std::optional<ExitCode> result = resumora::JoinHost(form, kFakeTokens, &RecordLine);
      // An assertion, not an expectation: the check below dereferences both values, and this
      // ensures that they are present or absent together.
      ASSERT_EQ(result.has_value(), c.expected.has_value());
      if (result) {
        EXPECT_EQ(static_cast<UINT>(*result), static_cast<UINT>(*c.expected));
      }
      // The connector must be connected exactly when the join returned no exit code.
      EXPECT_EQ(form.Connector().IsConnected(), !c.expected.has_value());
      std::size_t registrations = 0;
      // Each match adds 1 and every other request 0, so requests of other kinds do not count.
      for (const auto& r : host.Requests()) registrations += r.IsRecord() && r.code == zelmik::CD_CONNECT;
      EXPECT_EQ(registrations, c.registrations);
      if (c.lineSays) {
        // Stops the test unless there is exactly one line, so the index below is valid.
        ASSERT_EQ(debugLines.size(), 1u);
        EXPECT_NE(debugLines[0].find(c.lineSays), std::string::npos) << debugLines[0];
      } else {
        // The streamed message is evaluated only on failure, when there is a line for front() to
        // return.
        EXPECT_TRUE(debugLines.empty()) << debugLines.front();
      }
    }
    // The form's unload posted the loop's end: not for the next case.
    MSG msg;
    // PeekMessageA returns nonzero for WM_QUIT too, unlike GetMessageA, so this also removes a
    // posted quit and ends only once the queue is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

}  // namespace
}  // namespace plugin_tests
