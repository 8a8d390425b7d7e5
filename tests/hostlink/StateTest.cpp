// The connector's state: what State() says on each way through its life,
// what Connect reports when a handler leaves while it waits, and the one
// request that may give up on the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BusyHost.h"
#include "Connected.h"
#include "zelmik/Protocol.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::HostThread;
using testing_support::Request;
using zelmik::ConnectionState;
using zelmik::Zelmik;

const char* Name(ConnectionState state) {
  switch (state) {
    case ConnectionState::Idle: return "Idle";
    case ConnectionState::HostNotFound: return "HostNotFound";
    case ConnectionState::Refused: return "Refused";
    case ConnectionState::Connected: return "Connected";
    case ConnectionState::Leaving: return "Leaving";
  }
  return "?";
}

std::string Describe(const Request& r) {
  if (r.IsRecord()) return r.code == zelmik::CD_CONNECT ? "CD_CONNECT" : r.Name();
  if (r.message == zelmik::MSG_DISCONNECT) return "MSG_DISCONNECT " + std::to_string(r.wParam);
  return r.Name();
}

std::vector<std::string> Describe(const std::vector<Request>& requests) {
  std::vector<std::string> names;
  for (const Request& r : requests) names.push_back(Describe(r));
  return names;
}

struct Owner : RecordingEvents {
  Zelmik::Ptr connector = Zelmik::Create(this);
};

// Each state, reached the way a plugin reaches it, with what the read-only
// properties say there.
TEST(State, EachStateAndWhatTheConnectorSaysInIt) {
  struct Case {
    const char* name;
    std::function<void(FakeHost*&, Zelmik&)> reach;  // may make the host
    ConnectionState state;
    std::int32_t pluginId;
    bool hostWindowKnown;
  };
  const Case cases[] = {
      {"created", [](FakeHost*&, Zelmik&) {}, ConnectionState::Idle, 0, false},
      {"no host", [](FakeHost*&, Zelmik& z) { EXPECT_FALSE(z.Connect(L"Resumora")); }, ConnectionState::HostNotFound, 0,
       false},
      {"refused with -2",
       [](FakeHost*& h, Zelmik& z) {
         h = new FakeHost;
         h->SetPluginNumber(-2);
         EXPECT_FALSE(z.Connect(L"Resumora"));
       },
       ConnectionState::Refused, -2, true},
      {"an empty name",
       [](FakeHost*& h, Zelmik& z) {
         h = new FakeHost;
         EXPECT_THROW(z.Connect(L""), std::out_of_range);
       },
       ConnectionState::Refused, 0, true},
      {"accepted",
       [](FakeHost*& h, Zelmik& z) {
         h = new FakeHost;
         h->SetPluginNumber(4);
         EXPECT_TRUE(z.Connect(L"Resumora"));
       },
       ConnectionState::Connected, 4, true},
      {"disconnected",
       [](FakeHost*& h, Zelmik& z) {
         h = new FakeHost;
         EXPECT_TRUE(z.Connect(L"Resumora"));
         z.Disconnect();
       },
       ConnectionState::Idle, 0, true},
      {"left with nothing running",
       [](FakeHost*& h, Zelmik& z) {
         h = new FakeHost;
         EXPECT_TRUE(z.Connect(L"Resumora"));
         z.Leave();
       },
       ConnectionState::Idle, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost* host = nullptr;
    auto connector = Zelmik::Create();
    c.reach(host, *connector);
    EXPECT_STREQ(Name(connector->State()), Name(c.state));
    EXPECT_EQ(connector->IsConnected(), c.state == ConnectionState::Connected);
    EXPECT_EQ(connector->PluginID(), c.pluginId);
    EXPECT_EQ(connector->HostWnd() != nullptr, c.hostWindowKnown);
    connector->Disconnect();
    EXPECT_STREQ(Name(connector->State()), "Idle");
    delete host;
  }
}

// What a handler sees of the state while the connector is in the middle of
// something: the registration's wait, and a leave that waits for the
// outermost operation.
TEST(State, WhatAHandlerSeesWhileTheConnectorWaits) {
  FakeHost host;
  Owner owner;
  Zelmik& connector = *owner.connector;
  std::vector<std::string> seen;
  owner.onEvent = [&](const std::string& event) {
    seen.push_back(event + ": " + Name(connector.State()));
    if (event == "Shutdown") {
      connector.Leave();
      seen.push_back(std::string("after Leave: ") + Name(connector.State()) + " " +
                     std::to_string(connector.PluginID()));
    }
  };
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (r.IsRecord() && r.code == zelmik::CD_CONNECT) {
      SendMessageA(connector.hWnd(), zelmik::NTF_LOAD, 0, 0);
      return 6;
    }
    if (!r.IsRecord() && r.message == zelmik::MSG_SAVESETTINGS)
      SendMessageA(connector.hWnd(), zelmik::NTF_SHUTDOWN, 0, 0);
    return 0;
  });
  ASSERT_TRUE(connector.Connect(L"Resumora"));
  connector.SaveSettings();
  EXPECT_EQ(seen, (std::vector<std::string>{"Load: Refused", "Shutdown: Connected", "after Leave: Leaving 6"}));
  EXPECT_STREQ(Name(connector.State()), "Idle") << "the leave is done once SaveSettings has returned";
  host.SetAnswer(nullptr);
}

// Every way of leaving, nested in each of Connect's two requests through a
// Shutdown that the host sends while it handles the request: Connect is true
// only when the connector is connected as it returns.
TEST(State, ConnectIsTrueOnlyWhenItReturnsConnected) {
  enum class Way { Leave, Disconnect, Release, ConnectAgain };
  struct Case {
    const char* name;
    std::uint32_t during;  // the record that the host answers after its Shutdown
    Way way;
    bool result;                        // what Connect returns
    bool connected;                     // the connector afterwards (when it still exists)
    std::vector<std::string> requests;  // everything the host received
  };
  const Case cases[] = {
      {"Leave in CD_CONNECT", zelmik::CD_CONNECT, Way::Leave, false, false, {"CD_CONNECT", "MSG_DISCONNECT 7"}},
      {"Disconnect in CD_CONNECT",
       zelmik::CD_CONNECT,
       Way::Disconnect,
       false,
       false,
       {"CD_CONNECT", "MSG_DISCONNECT 7"}},
      {"release in CD_CONNECT", zelmik::CD_CONNECT, Way::Release, false, false, {"CD_CONNECT", "MSG_DISCONNECT 7"}},
      {"Connect again in CD_CONNECT",
       zelmik::CD_CONNECT,
       Way::ConnectAgain,
       false,
       true,
       {"CD_CONNECT", "CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7"}},
      {"Leave in CD_SHAREDMEMORY",
       zelmik::CD_SHAREDMEMORY,
       Way::Leave,
       false,
       false,
       {"CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7"}},
      {"Disconnect in CD_SHAREDMEMORY",
       zelmik::CD_SHAREDMEMORY,
       Way::Disconnect,
       false,
       false,
       {"CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7"}},
      {"release in CD_SHAREDMEMORY",
       zelmik::CD_SHAREDMEMORY,
       Way::Release,
       false,
       false,
       {"CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7"}},
      {"Connect again in CD_SHAREDMEMORY",
       zelmik::CD_SHAREDMEMORY,
       Way::ConnectAgain,
       true,
       true,
       {"CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7", "CD_CONNECT", "CD_SHAREDMEMORY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    Owner owner;
    Zelmik* const connector = owner.connector.get();
    const HWND window = connector->hWnd();
    int registrations = 0;
    bool fired = false;
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (!r.IsRecord()) return 0;
      const LRESULT answer = r.code == zelmik::CD_CONNECT ? 6 + ++registrations : 0;  // 7, then 8
      if (r.code == c.during && !fired) {
        fired = true;
        SendMessageA(window, zelmik::NTF_SHUTDOWN, 0, 0);
      }
      return answer;
    });
    owner.onEvent = [&](const std::string&) {
      switch (c.way) {
        case Way::Leave: connector->Leave(); break;
        case Way::Disconnect: connector->Disconnect(); break;
        case Way::Release: owner.connector.reset(); break;
        case Way::ConnectAgain: EXPECT_TRUE(connector->Connect(L"Resumora")); break;
      }
    };
    EXPECT_EQ(connector->Connect(L"Resumora"), c.result);
    EXPECT_TRUE(fired);
    EXPECT_EQ(Describe(host.Requests()), c.requests);
    if (c.way == Way::Release) {
      EXPECT_FALSE(IsWindow(window)) << "a connector let go is freed once Connect has returned";
      EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
    } else {
      EXPECT_EQ(connector->IsConnected(), c.connected);
      EXPECT_EQ(FakeHost::BlockExists(kPluginName), c.connected);
      connector->Disconnect();
    }
    host.SetAnswer(nullptr);
  }
}

// A handler that leaves and then joins again while the host decides on the
// registration keeps its own registration: the leave that it replaced must
// not take it down once Connect returns.
TEST(State, LeavingAndJoiningAgainDuringTheRegistrationKeepsTheNewOne) {
  FakeHost host;
  Owner owner;
  Zelmik& connector = *owner.connector;
  int registrations = 0;
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (!r.IsRecord() || r.code != zelmik::CD_CONNECT) return 0;
    const LRESULT answer = 6 + ++registrations;  // 7, then 8
    if (answer == 7) SendMessageA(connector.hWnd(), zelmik::NTF_SHUTDOWN, 0, 0);
    return answer;
  });
  owner.onEvent = [&](const std::string&) {
    connector.Leave();
    EXPECT_TRUE(connector.Connect(L"Resumora"));
  };
  EXPECT_FALSE(connector.Connect(L"Resumora")) << "the outer registration was given back";
  EXPECT_STREQ(Name(connector.State()), "Connected");
  EXPECT_EQ(connector.PluginID(), 8);
  EXPECT_TRUE(FakeHost::BlockExists(kPluginName));
  EXPECT_EQ(Describe(host.Requests()),
            (std::vector<std::string>{"CD_CONNECT", "CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7"}));
  host.SetAnswer(nullptr);
  connector.Disconnect();
}

// The end of the session: a host whose thread is busy does not keep
// DisconnectWithin, which leaves all the same.
TEST(State, DisconnectWithinReturnsWhileTheHostIsBusy) {
  HostThread thread;
  thread.Host().SetPluginNumber(3);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  testing_support::BusyHost busy(thread);
  connector->DisconnectWithin(100);
  const bool hostStillBusy = busy.Busy();
  busy.Release();
  thread.Run([] {});  // whatever reaches the host late, before it goes
  EXPECT_TRUE(hostStillBusy) << "DisconnectWithin waited for the busy host";
  EXPECT_FALSE(busy.GuardFired());
  EXPECT_STREQ(Name(connector->State()), "Idle");
  EXPECT_EQ(connector->PluginID(), 0);
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
}

// A host that answers at once hears DisconnectWithin's MSG_DISCONNECT as
// Disconnect's, Flags included.
TEST(State, DisconnectWithinSendsTheLeaveToAHostThatAnswers) {
  HostThread thread;
  thread.Host().SetPluginNumber(3);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  thread.Host().ClearRequests();
  connector->DisconnectWithin(5000, 9);
  connector->DisconnectWithin(5000, 9);
  const auto requests = thread.Host().Requests();
  ASSERT_EQ(requests.size(), 1u) << "the second one has nothing to hand back";
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(requests[0].wParam, 3u);
  EXPECT_EQ(requests[0].lParam, 9);
}

}  // namespace
}  // namespace hostlink_tests
