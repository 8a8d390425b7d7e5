// What every operation does while the connector is not connected, after a
// refusal, and without a reply block.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Connected.h"
#include "zelmik/Protocol.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using zelmik::Zelmik;

// An absent value gets words of its own, so that it cannot pass for a value of 0.
std::string Show(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : "no value"; }
std::string Show(const std::wstring& v) {
  std::string quoted = "\"";
  quoted += Escape(v);
  return quoted += '"';
}

// Results are compared as text, so that operations with different return types fit one table. An
// operation that returns nothing gives an empty string, and for it only the count of sent requests
// tells anything.
struct GuardedOperation {
  const char* name;
  std::function<std::string(Zelmik&)> call;  // gives the result as text
  std::string whenNotConnected;
  // Counts only together with State::refusedNegative: in the other states even an operation marked
  // here must send nothing.
  bool sendsAfterRefusal = false;
};

// One operation a line, so that the table reads as one.
// clang-format off
const GuardedOperation kOperations[] = {
    {"GetSwitchingException", [](Zelmik& z) { return Show(z.GetSwitchingException(nullptr)); }, "no value"},
    {"CurrentDesktop", [](Zelmik& z) { return std::to_string(z.CurrentDesktop()); }, "0"},
    {"DesktopCount", [](Zelmik& z) { return std::to_string(z.DesktopCount()); }, "0"},
    {"GetDesktopName", [](Zelmik& z) { return Show(z.GetDesktopName(1)); }, "\"\""},
    {"Portable", [](Zelmik& z) { return std::string(z.Portable() ? "true" : "false"); }, "false"},
    {"LanguageFile", [](Zelmik& z) { return Show(z.LanguageFile()); }, "\"\""},
    {"RegisterIntegerOption", [](Zelmik& z) { z.RegisterIntegerOption(1, L"a"); return std::string(); }, ""},
    {"RegisterStringOption", [](Zelmik& z) { z.RegisterStringOption(1, L"a"); return std::string(); }, ""},
    {"SaveSettings", [](Zelmik& z) { z.SaveSettings(); return std::string(); }, ""},
    {"LoadSettings", [](Zelmik& z) { z.LoadSettings(); return std::string(); }, ""},
    {"SetIntegerOption", [](Zelmik& z) { z.SetIntegerOption(1, 1); return std::string(); }, ""},
    {"SetStringOption", [](Zelmik& z) { z.SetStringOption(1, L"a"); return std::string(); }, ""},
    {"SetSwitchingException", [](Zelmik& z) { z.SetSwitchingException(nullptr, 4); return std::string(); }, ""},
    {"RegisterHotkey", [](Zelmik& z) { z.RegisterHotkey(1, L"a"); return std::string(); }, ""},
    {"InsertMainMenuItem", [](Zelmik& z) { z.InsertMainMenuItem(1, L"a", nullptr); return std::string(); }, ""},
    {"SwitchDesktop", [](Zelmik& z) { z.SwitchDesktop(1); return std::string(); }, ""},
    {"SetDesktopWallpaper", [](Zelmik& z) { z.SetDesktopWallpaper(1, L"a", 0); return std::string(); }, "", true},
};
// clang-format on

// Puts a fresh connector into one of the not-connected states, with a host
// window present for it to (wrongly) talk to.
struct State {
  const char* name;
  std::function<void(FakeHost&, Zelmik&)> enter;
  // True only where the host answered with a negative number. An answer of 0 is a refusal as well,
  // but after it the wallpaper request stays unsent like the rest.
  bool refusedNegative;
};

const State kStates[] = {
    {"never connected", [](FakeHost&, Zelmik&) {}, false},
    {"refused with -1",
     [](FakeHost& h, Zelmik& z) {
       h.SetPluginNumber(-1);
       EXPECT_FALSE(z.Connect(L"Resumora"));
     },
     true},
    {"refused with -40000 (no overflow either)",
     [](FakeHost& h, Zelmik& z) {
       // -40000 lies below -32768, the smallest 16-bit value. Connect must still return false and
       // let no exception out.
       h.SetPluginNumber(-40000);
       EXPECT_FALSE(z.Connect(L"Resumora"));
     },
     true},
    {"refused with 0",
     [](FakeHost& h, Zelmik& z) {
       h.SetPluginNumber(0);
       EXPECT_FALSE(z.Connect(L"Resumora"));
     },
     false},
    {"after Disconnect",
     [](FakeHost& h, Zelmik& z) {
       h.SetPluginNumber(3);
       EXPECT_TRUE(z.Connect(L"Resumora"));
       z.Disconnect();
     },
     false},
};

TEST(Guards, NothingIsSentWhileNotConnectedButTheWallpaperAfterARefusal) {
  for (const State& state : kStates) {
    for (const GuardedOperation& op : kOperations) {
      SCOPED_TRACE(std::string(state.name) + ": " + op.name);
      // Each pair of state and operation gets its own host and connector, so nothing carries over
      // from the row before.
      FakeHost host;
      auto connector = Zelmik::Create();
      state.enter(host, *connector);
      // Entering a state may itself send requests, such as those of Connect and Disconnect. They
      // are dropped here so that the count below covers the operation alone.
      host.ClearRequests();
      EXPECT_EQ(op.call(*connector), op.whenNotConnected);
      const bool sends = state.refusedNegative && op.sendsAfterRefusal;
      const auto requests = host.Requests();
      ASSERT_EQ(requests.size(), sends ? 1u : 0u);
      if (sends) {
        EXPECT_EQ(requests[0].code, zelmik::CD_SETDESKTOPWALLPAPER);
      }
      connector->Disconnect();
    }
  }
}

TEST(Guards, RefusedThenHostGoneSendsTheWallpaperNowhere) {
  auto connector = Zelmik::Create();
  {
    // The inner scope ends this host's life, so that the second Connect finds none.
    FakeHost host;
    host.SetPluginNumber(-1);
    EXPECT_FALSE(connector->Connect(L"Resumora"));
  }
  // This attempt clears the host window but keeps the plugin number of -1. The wallpaper request
  // is thus still in the state that lets it through after a refusal, yet has no window to go to.
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->HostWnd(), nullptr);
  EXPECT_EQ(connector->PluginID(), -1) << "host not found keeps the earlier refusal";
  FakeHost later;  // a host that appeared afterwards is not the one asked
  connector->SetDesktopWallpaper(1, L"a", 0);
  EXPECT_TRUE(later.Requests().empty());
  connector->Disconnect();
}

TEST(Guards, WithoutAReplyBlockTextRequestsAskNothingAndTheRestWorks) {
  // Another object owns the name, so the mapping cannot be made.
  HANDLE squatter = CreateEventA(nullptr, FALSE, FALSE, kPluginName);
  ASSERT_NE(squatter, nullptr);
  FakeHost host;
  host.SetPluginNumber(4);
  auto connector = Zelmik::Create();
  EXPECT_TRUE(connector->Connect(L"Resumora")) << "a missing block does not fail Connect";
  EXPECT_FALSE(connector->HasReplyBlock());
  auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 1u) << "the block is not announced";
  EXPECT_EQ(requests[0].code, zelmik::CD_CONNECT);

  host.ClearRequests();
  // From here the host would answer 4 to anything. The empty texts below therefore come from
  // requests that were never made, not from a host with nothing to say.
  host.SetAnswer([](const testing_support::Request&) { return LRESULT{4}; });
  EXPECT_EQ(connector->GetDesktopName(1), L"");
  EXPECT_EQ(connector->LanguageFile(), L"");
  EXPECT_TRUE(host.Requests().empty());
  // A number comes back as the answer to the message itself, so it needs no reply block.
  EXPECT_EQ(connector->DesktopCount(), 4);
  connector->SaveSettings();
  // The two are DesktopCount and SaveSettings; the text requests added none.
  EXPECT_EQ(host.Requests().size(), 2u);
  host.SetAnswer(nullptr);
  // The connector goes first, so that the name stays taken for as long as it lives.
  connector.reset();
  CloseHandle(squatter);
}

}  // namespace
}  // namespace hostlink_tests
