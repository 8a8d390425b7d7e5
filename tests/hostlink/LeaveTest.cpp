// Leaving is a state: a connector that its owner tells to leave from inside
// one of its own operations turns inert at once, stays a valid object, and
// tells the host only once the outermost operation has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Connected.h"
#include "zelmik/HostWire.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::HostThread;
using testing_support::Request;
using zelmik::Zelmik;
namespace wire = zelmik::wire;

struct Owner : RecordingEvents {
  Zelmik::Ptr connector = Zelmik::Create(this);
};

// A host and an owner's connector registered with it as number 3.
struct ConnectedOwner {
  ConnectedOwner() {
    host.SetPluginNumber(3);
    connected = owner.connector->Connect(L"Resumora");
    host.ClearRequests();
  }
  FakeHost host;
  Owner owner;
  bool connected = false;
};

bool IsDisconnect(const Request& r) { return !r.IsRecord() && r.message == zelmik::MSG_DISCONNECT; }

// Every operation that can send, called on an inert connector: each must send
// nothing and give its "not connected" value.
void ExpectInert(Zelmik& c, const FakeHost& host) {
  const std::size_t before = host.Requests().size();
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.CurrentDesktop(), 0);
  EXPECT_EQ(c.DesktopCount(), 0);
  EXPECT_FALSE(c.Portable());
  EXPECT_EQ(c.GetDesktopName(1), L"");
  EXPECT_EQ(c.LanguageFile(), L"");
  EXPECT_EQ(c.GetSwitchingException(c.hWnd()), std::nullopt);
  c.SwitchDesktop(2);
  c.SetDesktopWallpaper(1, L"w.bmp", 0);
  c.SetSwitchingException(c.hWnd(), 4);
  c.RegisterIntegerOption(1, L"a");
  c.RegisterStringOption(2, L"b");
  c.SetIntegerOption(1, 1);
  c.SetStringOption(2, L"x");
  c.LoadSettings();
  c.SaveSettings();
  c.RegisterHotkey(1, L"h");
  c.InsertMainMenuItem(1, L"m", nullptr);
  EXPECT_EQ(host.Requests().size(), before) << "an inert connector sent a request";
}

TEST(Leave, WithNothingRunningItLeavesAtOnceAndMayJoinAgain) {
  Connected s(6);
  ASSERT_TRUE(s.connected);
  s.connector->Leave();
  const auto requests = s.host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(IsDisconnect(requests[0]));
  EXPECT_EQ(requests[0].wParam, 6u);
  EXPECT_EQ(requests[0].lParam, 0);
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  ExpectInert(*s.connector, s.host);
  s.connector->Leave();
  EXPECT_EQ(s.host.Requests().size(), 1u) << "a second leave sends nothing";
  EXPECT_TRUE(s.connector->Connect(L"Resumora"));
  EXPECT_TRUE(s.connector->IsConnected());
}

// The host ends the plugin while each of the connector's requests waits in
// turn: the owner's Shutdown handler leaves, and then everything that the
// interrupted code goes on to call is a no-op. The host hears MSG_DISCONNECT
// once, after the request has returned.
TEST(Leave, AShutdownInsideAnyRequestLeavesTheConnectorInertUntilTheRequestReturns) {
  struct Case {
    const char* name;
    std::function<void(Zelmik&)> request;
  };
  const Case cases[] = {
      {"SwitchDesktop", [](Zelmik& c) { c.SwitchDesktop(1); }},
      {"CurrentDesktop", [](Zelmik& c) { c.CurrentDesktop(); }},
      {"DesktopCount", [](Zelmik& c) { c.DesktopCount(); }},
      {"GetDesktopName", [](Zelmik& c) { c.GetDesktopName(1); }},
      {"LanguageFile", [](Zelmik& c) { c.LanguageFile(); }},
      {"SetDesktopWallpaper", [](Zelmik& c) { c.SetDesktopWallpaper(1, L"w", 0); }},
      {"SetSwitchingException", [](Zelmik& c) { c.SetSwitchingException(nullptr, 4); }},
      {"GetSwitchingException", [](Zelmik& c) { c.GetSwitchingException(nullptr); }},
      {"RegisterIntegerOption", [](Zelmik& c) { c.RegisterIntegerOption(1, L"a"); }},
      {"RegisterStringOption", [](Zelmik& c) { c.RegisterStringOption(1, L"a"); }},
      {"SetIntegerOption", [](Zelmik& c) { c.SetIntegerOption(1, 2); }},
      {"SetStringOption", [](Zelmik& c) { c.SetStringOption(1, L"v"); }},
      {"LoadSettings", [](Zelmik& c) { c.LoadSettings(); }},
      {"SaveSettings", [](Zelmik& c) { c.SaveSettings(); }},
      {"RegisterHotkey", [](Zelmik& c) { c.RegisterHotkey(1, L"h"); }},
      {"InsertMainMenuItem", [](Zelmik& c) { c.InsertMainMenuItem(1, L"m", nullptr); }},
      {"Portable", [](Zelmik& c) { c.Portable(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectedOwner s;
    ASSERT_TRUE(s.connected);
    FakeHost& host = s.host;
    Owner& owner = s.owner;
    Zelmik& connector = *owner.connector;
    const HWND window = connector.hWnd();

    bool fired = false;
    std::vector<std::string> order;
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (IsDisconnect(r)) {
        order.push_back("MSG_DISCONNECT");
        return 0;
      }
      if (fired) return 0;
      fired = true;
      SendMessageA(window, zelmik::NTF_SHUTDOWN, 0, 0);
      // Whatever the host still sends reaches no handler now.
      SendMessageA(window, zelmik::NTF_CONFIGURE, 0, 0);
      testing_support::SendRecord(window, host.Window(), zelmik::CD_OPTIONVALUE, wire::IntegerOptionValueRecord(1, 3));
      order.push_back("request answered");
      return 0;
    });
    owner.onEvent = [&](const std::string& event) {
      if (event != "Shutdown") return;
      connector.Leave();
      EXPECT_TRUE(IsWindow(window));
      EXPECT_EQ(zelmik::Callback::EntryCount(), 1u) << "the subclass stays until the request returns";
      ExpectInert(connector, host);
    };
    c.request(connector);
    EXPECT_TRUE(fired);
    EXPECT_EQ(order, (std::vector<std::string>{"request answered", "MSG_DISCONNECT"}));
    EXPECT_EQ(owner.log, std::vector<std::string>{"Shutdown"});
    EXPECT_EQ(connector.PluginID(), 0);
    EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
    EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
    EXPECT_TRUE(IsWindow(window)) << "the object and its window outlive the leave";
    ExpectInert(connector, host);
    host.SetAnswer(nullptr);
  }
}

// A host on another thread: its Shutdown is answered before it hears that the
// plugin leaves, and the connector is still there afterwards.
TEST(Leave, TheHostGetsItsAnswerBeforeTheDisconnect) {
  HostThread thread;
  FakeHost& host = thread.Host();
  host.SetPluginNumber(4);
  Owner owner;
  ASSERT_TRUE(owner.connector->Connect(L"Resumora"));
  const HWND plugin = owner.connector->hWnd();
  owner.onEvent = [&](const std::string&) { owner.connector->Leave(); };
  std::atomic<bool> answered{false};
  std::atomic<int> disconnects{0};
  std::atomic<bool> answeredFirst{false};
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (IsDisconnect(r)) {
      ++disconnects;
      answeredFirst = answered.load();
    }
    return 0;
  });
  thread.Run([&] {
    SendMessageA(plugin, zelmik::NTF_SHUTDOWN, 0, 0);
    answered = true;
  });
  thread.Run([] {});
  EXPECT_EQ(disconnects.load(), 1);
  EXPECT_TRUE(answeredFirst.load());
  EXPECT_FALSE(owner.connector->IsConnected());
  EXPECT_TRUE(IsWindow(plugin));
  host.SetAnswer(nullptr);
}

// What a pending leave does with the calls that come after it, from the
// same handler.
TEST(Leave, DisconnectAndConnectAfterAPendingLeave) {
  struct Case {
    const char* name;
    std::function<void(Zelmik&)> afterLeave;
    std::vector<std::string> expected;  // what the host sees, in order
    bool connectedAtTheEnd;
  };
  const Case cases[] = {
      {"Disconnect sends at once, inside the request",
       [](Zelmik& c) { c.Disconnect(9); },
       {"MSG_DISCONNECT 3 9", "request answered"},
       false},
      {"Connect leaves now and joins again",
       [](Zelmik& c) { EXPECT_TRUE(c.Connect(L"Resumora")); },
       {"MSG_DISCONNECT 3 0", "CD_CONNECT", "CD_SHAREDMEMORY", "request answered"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectedOwner s;
    ASSERT_TRUE(s.connected);
    FakeHost& host = s.host;
    Owner& owner = s.owner;
    Zelmik& connector = *owner.connector;
    const HWND window = connector.hWnd();
    std::vector<std::string> seen;
    bool fired = false;
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (r.IsRecord()) {
        seen.push_back(r.code == zelmik::CD_CONNECT ? "CD_CONNECT" : "CD_SHAREDMEMORY");
        return r.code == zelmik::CD_CONNECT ? 3 : 0;
      }
      if (IsDisconnect(r)) {
        seen.push_back("MSG_DISCONNECT " + std::to_string(r.wParam) + " " + std::to_string(r.lParam));
        return 0;
      }
      if (fired) return 0;
      fired = true;
      SendMessageA(window, zelmik::NTF_SHUTDOWN, 0, 0);
      seen.push_back("request answered");
      return 0;
    });
    owner.onEvent = [&](const std::string&) {
      connector.Leave();
      c.afterLeave(connector);
    };
    connector.SaveSettings();
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(connector.IsConnected(), c.connectedAtTheEnd);
    host.SetAnswer(nullptr);
  }
}

// A leave while the host decides on the registration: the number it gives is
// handed back, once, and Connect reports failure.
TEST(Leave, ALeaveWhileTheHostRegistersGivesTheNumberBack) {
  FakeHost host;
  Owner owner;
  Zelmik& connector = *owner.connector;
  std::vector<std::string> seen;
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (r.IsRecord() && r.code == zelmik::CD_CONNECT) {
      SendMessageA(connector.hWnd(), zelmik::NTF_SHUTDOWN, 0, 0);
      return 8;
    }
    if (IsDisconnect(r)) seen.push_back("MSG_DISCONNECT " + std::to_string(r.wParam));
    return 0;
  });
  owner.onEvent = [&](const std::string&) { connector.Leave(); };
  EXPECT_FALSE(connector.Connect(L"Resumora"));
  EXPECT_EQ(seen, std::vector<std::string>{"MSG_DISCONNECT 8"});
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  host.SetAnswer(nullptr);
}

}  // namespace
}  // namespace hostlink_tests

namespace hostlink_tests {
namespace {

// While the host takes MSG_DISCONNECT in, the plugin's other windows still
// run (a close or an end of the session): one that leaves, or joins, then
// must find no number left to hand back a second time.
TEST(Leave, WhatRunsWhileTheHostTakesTheDisconnectInSendsItNoSecondTime) {
  for (bool joins : {false, true}) {
    SCOPED_TRACE(joins ? "joins again" : "leaves");
    ConnectedOwner s;
    ASSERT_TRUE(s.connected);
    Zelmik& connector = *s.owner.connector;
    std::vector<std::string> seen;
    bool nested = false;
    s.host.SetAnswer([&](const Request& r) -> LRESULT {
      if (r.IsRecord()) return r.code == zelmik::CD_CONNECT ? 4 : 0;
      if (!IsDisconnect(r)) return 0;
      seen.push_back("MSG_DISCONNECT " + std::to_string(r.wParam));
      if (!nested) {
        nested = true;
        if (joins) {
          EXPECT_TRUE(connector.Connect(L"Resumora"));
        } else {
          connector.Leave();
        }
      }
      return 0;
    });
    connector.Disconnect();
    EXPECT_EQ(seen, std::vector<std::string>{"MSG_DISCONNECT 3"});
    EXPECT_EQ(connector.IsConnected(), joins);
    EXPECT_EQ(FakeHost::BlockExists(kPluginName), joins) << "the new registration's block is its own";
    s.host.SetAnswer(nullptr);
    connector.Disconnect();
  }
}

// An owner that lets the connector go while the host decides on the
// registration: nothing more is sent for it but the number given back.
TEST(Leave, ReleasedWhileTheHostRegistersItSendsNothingMore) {
  FakeHost host;
  Owner owner;
  const HWND window = owner.connector->hWnd();
  std::vector<std::string> seen;
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (r.IsRecord() && r.code == zelmik::CD_CONNECT) {
      SendMessageA(window, zelmik::NTF_SHUTDOWN, 0, 0);
      return 8;
    }
    seen.push_back(r.IsRecord() ? "record " + std::to_string(r.code) : "message " + std::to_string(r.message));
    return 0;
  });
  owner.onEvent = [&](const std::string&) { owner.connector.reset(); };
  Zelmik* raw = owner.connector.get();
  EXPECT_FALSE(raw->Connect(L"Resumora"));
  EXPECT_EQ(seen, std::vector<std::string>{"message " + std::to_string(zelmik::MSG_DISCONNECT)});
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  host.SetAnswer(nullptr);
}

}  // namespace
}  // namespace hostlink_tests
