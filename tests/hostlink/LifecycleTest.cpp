// Connecting, disconnecting and destruction: every state of the connector and
// the way between them, seen from the host window and the subclass registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Connected.h"
#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::Request;
using zelmik::Zelmik;
namespace Callback = zelmik::Callback;

// Looks at the window itself, so it is true only while SubclassWndProc is the outermost procedure,
// and it cannot tell one subclassing from two. The tests check Callback::EntryCount beside it for
// that reason. The cast to LONG needs 32-bit pointers.
bool Subclassed(HWND window) {
  return GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&Callback::SubclassWndProc);
}

// A request as one line: "CD_CONNECT", "MSG_DISCONNECT 7 0", or its number.
std::string Describe(const Request& r) {
  // A record is told by its code and a plain message by its number, so the kind of request has to
  // be settled before either is compared.
  if (r.IsRecord()) {
    if (r.code == zelmik::CD_CONNECT) return "CD_CONNECT";
    if (r.code == zelmik::CD_SHAREDMEMORY) return "CD_SHAREDMEMORY";
    return "record " + std::to_string(r.code);
  }
  // wParam carries the number handed back and lParam the argument of Disconnect: plugin 2 calling
  // Disconnect(5) reads "MSG_DISCONNECT 2 5".
  if (r.message == zelmik::MSG_DISCONNECT)
    return "MSG_DISCONNECT " + std::to_string(r.wParam) + " " + std::to_string(r.lParam);
  return "message " + std::to_string(r.message);
}

// With no FakeHost alive the lookup fails first, and Connect gives up before it subclasses
// anything. That is why the empty name gives false here, while with a host present it throws
// std::out_of_range.
TEST(Lifecycle, NoHostWindow) {
  auto connector = Zelmik::Create();
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->HostWnd(), nullptr);
  EXPECT_EQ(connector->PluginID(), 0);
  EXPECT_FALSE(Subclassed(connector->hWnd()));
  EXPECT_EQ(Callback::EntryCount(), 0u);
  EXPECT_FALSE(connector->Connect(L"")) << "the host is looked for before the name is checked";
}

// Makes every window creation on this thread fail while it lives, as a CBT
// hook may do on a real desktop.
class WindowCreationVeto {
 public:
  // The hook covers the calling thread alone, which is why it needs no module handle. It stops
  // every window made on this thread, so a test has to create its host before the veto begins.
  WindowCreationVeto() : hook_(SetWindowsHookExA(WH_CBT, &Veto, nullptr, GetCurrentThreadId())) {}
  ~WindowCreationVeto() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  // A copy would remove the same hook a second time.
  WindowCreationVeto(const WindowCreationVeto&) = delete;
  WindowCreationVeto& operator=(const WindowCreationVeto&) = delete;
  bool Installed() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK Veto(int code, WPARAM wParam, LPARAM lParam) {
    // A nonzero answer to HCBT_CREATEWND makes Windows abandon the window, and the creating call
    // returns null. Other hook codes are passed on untouched.
    if (code == HCBT_CREATEWND) return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook_;
};

TEST(Lifecycle, WithoutItsOwnWindowConnectFailsAndSendsNothing) {
  // Made before the veto, so that there is a host to find and the connector's missing window is
  // the only thing that can make Connect fail.
  FakeHost host;
  Zelmik::Ptr connector;
  {
    WindowCreationVeto veto;
    ASSERT_TRUE(veto.Installed());
    // Create still has to give a usable object here; only its hWnd() is null. The veto ends before
    // Connect is called, so the test also shows that Connect does not make up for the missing
    // window later.
    connector = Zelmik::Create();
  }
  ASSERT_EQ(connector->hWnd(), nullptr) << "the hook should have stopped the connector's window";
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  EXPECT_TRUE(host.Requests().empty()) << "a registration without a window the host could reach";
  EXPECT_EQ(connector->PluginID(), 0);
  EXPECT_FALSE(connector->HasReplyBlock());
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  EXPECT_EQ(Callback::EntryCount(), 0u) << "no subclass entry for a null window";
  EXPECT_FALSE(connector->Connect(L"")) << "nothing to register, so no name to check";
  // The request list is read again after the reset below, so that one check covers both this call
  // and the destructor: neither may send anything for a connector that never registered.
  connector->SetDesktopWallpaper(1, L"w", 0);
  connector.reset();
  EXPECT_TRUE(host.Requests().empty());
}

// The connector's window class is Windows' to remember, not the host link's:
// a connector made after the class has gone registers it again.
TEST(Lifecycle, AConnectorRegistersItsWindowClassWhenWindowsHasNone) {
  char className[64] = {};
  {
    // The class name is read from a live window, so the test need not know it. The inner scope
    // matters: Windows refuses to unregister a class while a window of it still exists, so the
    // first connector must be gone by then.
    auto first = Zelmik::Create();
    ASSERT_GT(GetClassNameA(first->hWnd(), className, sizeof className), 0);
  }
  ASSERT_TRUE(UnregisterClassA(className, GetModuleHandleA(nullptr)));
  FakeHost host;
  auto second = Zelmik::Create();
  ASSERT_NE(second->hWnd(), nullptr);
  EXPECT_TRUE(second->Connect(L"Resumora"));
}

TEST(Lifecycle, FindsTheHostByTitleAndEitherClass) {
  struct Case {
    const char* className;
    const char* title;
    bool found;
  };
  // Either class will do, but the title has to match in full: one with more text after it fails,
  // and so does a shorter one. Each host lives for one round of the loop, so a row never sees the
  // window of the row before.
  const Case cases[] = {
      {"ThunderRT6FormDC", "Zelmik - Main Menu", true},
      {"ThunderFormDC", "Zelmik - Main Menu", true},
      {"ZelmikOtherClass", "Zelmik - Main Menu", false},
      {"ThunderRT6FormDC", "Zelmik - Main Menu 2", false},
      {"ThunderRT6FormDC", "Zelmik", false},
  };
  auto connector = Zelmik::Create();
  for (const Case& c : cases) {
    FakeHost host(c.className, c.title);
    EXPECT_EQ(connector->GetZelmikWindow(), c.found ? host.Window() : nullptr) << c.className << " / " << c.title;
  }
  FakeHost older("ThunderFormDC");
  FakeHost preferred("ThunderRT6FormDC");
  EXPECT_EQ(connector->GetZelmikWindow(), preferred.Window()) << "ThunderRT6FormDC is tried first";
  EXPECT_EQ(connector->HostWnd(), nullptr) << "GetZelmikWindow stores nothing";
}

TEST(Lifecycle, AcceptedConnection) {
  FakeHost host;
  host.SetPluginNumber(5);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  EXPECT_TRUE(connector->IsConnected());
  EXPECT_EQ(connector->PluginID(), 5);
  EXPECT_EQ(connector->HostWnd(), host.Window());
  EXPECT_TRUE(Subclassed(connector->hWnd()));
  EXPECT_EQ(Callback::EntryCount(), 1u);
  EXPECT_TRUE(connector->HasReplyBlock());
  EXPECT_EQ(connector->GetZelmikWindow(), host.Window());

  // Gives up all that belongs to the registration: number, reply block and subclass entry. The
  // connector's window belongs to the object instead and stays, so the same connector can connect
  // again.
  connector->Disconnect();
  EXPECT_EQ(connector->PluginID(), 0);
  EXPECT_EQ(connector->HostWnd(), host.Window()) << "Disconnect keeps HostWnd";
  EXPECT_FALSE(connector->HasReplyBlock());
  EXPECT_FALSE(Subclassed(connector->hWnd()));
  EXPECT_EQ(Callback::EntryCount(), 0u);
  EXPECT_TRUE(IsWindow(connector->hWnd()));
}

TEST(Lifecycle, ConnectsToAHostOfTheOlderClass) {
  FakeHost host("ThunderFormDC");
  host.SetPluginNumber(2);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->HostWnd(), host.Window());
  // The two requests are CD_CONNECT and, once the number is accepted, CD_SHAREDMEMORY.
  EXPECT_EQ(host.Requests().size(), 2u);
}

TEST(Lifecycle, DisconnectFromInsideAnEventKeepsTheHandlersAnswer) {
  FakeHost host;
  host.SetPluginNumber(3);
  RecordingEvents events;
  auto connector = Zelmik::Create(&events);
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  host.ClearRequests();
  // The handler runs inside the subclass procedure, and Disconnect removes that subclassing
  // beneath it. The 9 written afterwards must still become the result of the message, so the
  // procedure cannot rely on its entry once the handler returns.
  events.onSwitchRequest = [&](std::int32_t& ReturnValue) {
    connector->Disconnect(1);
    ReturnValue = 9;
  };
  EXPECT_EQ(SendMessageA(connector->hWnd(), zelmik::NTF_SWITCHREQUEST, 0, 0), 9);
  EXPECT_FALSE(Subclassed(connector->hWnd()));
  EXPECT_EQ(Callback::EntryCount(), 0u);
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(requests[0].lParam, 1);
  // The window now answers with its original procedure, which gives 0 for this message. The single
  // log entry checked below shows that the handler did not run again.
  EXPECT_EQ(SendMessageA(connector->hWnd(), zelmik::NTF_SWITCHREQUEST, 0, 0), 0) << "no longer routed";
  EXPECT_EQ(events.log.size(), 1u);
}

TEST(Lifecycle, SubclassedBeforeTheHostIsAsked) {
  FakeHost host;
  auto connector = Zelmik::Create();
  bool subclassedWhenAsked = false;
  // The order can only be seen from inside the host's answer, since after Connect both steps are
  // done. The host may send messages to the plugin while it still decides, and without the
  // subclassing these would reach no handler.
  host.SetAnswer([&](const Request& r) {
    if (r.code == zelmik::CD_CONNECT) subclassedWhenAsked = Subclassed(connector->hWnd());
    return r.code == zelmik::CD_CONNECT ? LRESULT{2} : LRESULT{0};
  });
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  EXPECT_TRUE(subclassedWhenAsked);
  // The answer holds references to this test's locals, and the connector's destructor still sends
  // MSG_DISCONNECT to the host, so the answer is taken away first.
  host.SetAnswer(nullptr);
}

// A handler that disconnects (or connects) while Connect waits for the host's
// answer to CD_CONNECT has undone or replaced what that Connect set up: it
// must not then report success with a window that hears nothing. The host
// believes it registered the plugin, so it is told to forget that number.
TEST(Lifecycle, ConnectOrDisconnectNestedInTheRegistration) {
  struct Case {
    const char* name;
    LRESULT answer;  // the host's answer to the outer CD_CONNECT
    std::function<void(Zelmik&)> nested;
    std::vector<std::string> requests;  // everything the host receives during the outer Connect
    std::int32_t pluginId;              // afterwards: what the nested calls left
    std::size_t entries;
    LRESULT nestedAnswer = 8;  // the host's answer to a nested CD_CONNECT
  };
  // In "Connect again" the outer call has made one entry and still waits for its number, so the
  // nested Connect sees nothing to leave and adds a second entry: two in all. It gets 8. When 7
  // arrives for the outer call, its setup has been replaced, so 7 is handed back and 8 stays.
  const Case cases[] = {
      {"Disconnect", 7, [](Zelmik& z) { z.Disconnect(); }, {"CD_CONNECT", "MSG_DISCONNECT 7 0"}, 0, 0},
      {"Disconnect, host refuses", -1, [](Zelmik& z) { z.Disconnect(); }, {"CD_CONNECT"}, 0, 0},
      {"Disconnect and Connect again",
       7,
       [](Zelmik& z) {
         // Sends nothing, because the 7 has not arrived yet and there is no number to hand back.
         // It does remove the outer call's subclass entry, so the Connect that follows ends with
         // one entry and not two.
         z.Disconnect();
         EXPECT_TRUE(z.Connect(L"Resumora"));
       },
       {"CD_CONNECT", "CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7 0"},
       8,
       1},
      {"Connect again",
       7,
       [](Zelmik& z) { EXPECT_TRUE(z.Connect(L"Resumora")); },
       {"CD_CONNECT", "CD_CONNECT", "CD_SHAREDMEMORY", "MSG_DISCONNECT 7 0"},
       8,
       2},
      {"Connect again, refused",
       7,
       [](Zelmik& z) { EXPECT_FALSE(z.Connect(L"Resumora")); },
       {"CD_CONNECT", "CD_CONNECT", "MSG_DISCONNECT 7 0"},
       -1,
       2,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    RecordingEvents events;
    auto connector = Zelmik::Create(&events);
    const LONG original = GetWindowLongA(connector->hWnd(), GWL_WNDPROC);
    int registrations = 0;
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (r.code != zelmik::CD_CONNECT) return 0;
      // Only the first registration sends the Load event. A nested one gets its answer straight
      // away, which keeps the handler from nesting without end.
      if (++registrations > 1) return c.nestedAnswer;
      // Reaches the connector while its Connect is still waiting in the send of CD_CONNECT, so the
      // Load handler, and with it the nested calls, runs in the middle of the registration.
      SendMessageA(connector->hWnd(), zelmik::NTF_LOAD, 0, 0);
      return c.answer;
    });
    events.onEvent = [&](const std::string& event) {
      if (event == "Load") c.nested(*connector);
    };

    // False even where the nested Connect succeeded: the result speaks for the outer registration
    // alone.
    EXPECT_FALSE(connector->Connect(L"Resumora"));
    std::vector<std::string> seen;
    for (const Request& r : host.Requests()) seen.push_back(Describe(r));
    EXPECT_EQ(seen, c.requests);
    EXPECT_EQ(connector->PluginID(), c.pluginId);
    EXPECT_EQ(Callback::EntryCount(), c.entries);
    EXPECT_EQ(Subclassed(connector->hWnd()), c.entries > 0);
    // The reply block goes with a positive number: 8 has one, while 0 and the refusal -1 have
    // none.
    EXPECT_EQ(connector->HasReplyBlock(), c.pluginId > 0);
    EXPECT_EQ(FakeHost::BlockExists(kPluginName), c.pluginId > 0) << "no block made for the abandoned number";
    EXPECT_EQ(connector->HostWnd(), host.Window());

    host.ClearRequests();
    // One Disconnect has to undo every entry, two of them in the last two rows, and bring back the
    // very first window procedure. A message goes out only for the accepted 8, not for -1.
    connector->Disconnect();
    seen.clear();
    for (const Request& r : host.Requests()) seen.push_back(Describe(r));
    EXPECT_EQ(seen, c.pluginId > 0 ? std::vector<std::string>{"MSG_DISCONNECT 8 0"} : std::vector<std::string>{});
    EXPECT_EQ(GetWindowLongA(connector->hWnd(), GWL_WNDPROC), original);
    EXPECT_EQ(Callback::EntryCount(), 0u);
  }
}

// A handler that joins again while the host takes in MSG_DISCONNECT keeps
// what it joined with: the leaving call must not release it afterwards.
TEST(Lifecycle, ConnectNestedInTheDisconnectKeepsItsRegistration) {
  FakeHost host;
  host.SetPluginNumber(5);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  bool rejoined = false;
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (r.IsRecord() && r.code == zelmik::CD_CONNECT) return 8;
    // The flag limits the rejoining to the first MSG_DISCONNECT, as the Disconnect at the end of
    // the test sends another one.
    if (r.message == zelmik::MSG_DISCONNECT && !rejoined) {
      rejoined = true;
      // Disconnect has to drop 5 before it sends the message. A Connect that still found 5 in
      // place would begin by leaving with it once more.
      EXPECT_TRUE(connector->Connect(L"Resumora"));
    }
    return 0;
  });

  connector->Disconnect();
  ASSERT_TRUE(rejoined);
  EXPECT_EQ(connector->PluginID(), 8) << "the registration made inside the disconnect was dropped";
  EXPECT_TRUE(connector->HasReplyBlock());
  EXPECT_TRUE(FakeHost::BlockExists(kPluginName));
  EXPECT_TRUE(Subclassed(connector->hWnd()));

  host.ClearRequests();
  connector->Disconnect();
  std::vector<std::string> seen;
  for (const Request& r : host.Requests()) seen.push_back(Describe(r));
  EXPECT_EQ(seen, std::vector<std::string>{"MSG_DISCONNECT 8 0"}) << "the host is told that 8 leaves";
  EXPECT_EQ(Callback::EntryCount(), 0u);
}

TEST(Lifecycle, RefusedConnectionStaysSubclassedWithoutABlock) {
  for (LRESULT refusal : {LRESULT{0}, LRESULT{-1}}) {
    SCOPED_TRACE(refusal);
    FakeHost host;
    host.SetPluginNumber(refusal);
    auto connector = Zelmik::Create();
    EXPECT_FALSE(connector->Connect(L"Resumora"));
    // PluginID keeps the host's answer as it came, refusals included, so a nonzero number does not
    // mean connected: only one above zero does.
    EXPECT_EQ(connector->PluginID(), refusal);
    EXPECT_EQ(connector->HostWnd(), host.Window());
    EXPECT_TRUE(Subclassed(connector->hWnd()));
    EXPECT_FALSE(connector->HasReplyBlock());
    EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
    ASSERT_EQ(host.Requests().size(), 1u) << "no CD_SHAREDMEMORY";

    host.ClearRequests();
    connector->Disconnect();
    EXPECT_TRUE(host.Requests().empty()) << "no MSG_DISCONNECT without a registration";
    EXPECT_EQ(connector->PluginID(), 0);
    EXPECT_FALSE(Subclassed(connector->hWnd()));
  }
}

TEST(Lifecycle, ConnectAfterARefusalRegistersTheWindowAgain) {
  FakeHost host;
  host.SetPluginNumber(-1);
  auto connector = Zelmik::Create();
  const LONG original = GetWindowLongA(connector->hWnd(), GWL_WNDPROC);
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  host.SetPluginNumber(6);
  EXPECT_TRUE(connector->Connect(L"Resumora"));
  // Only a connected connector leaves before it connects again. After a refusal the old entry
  // stays and the new one is put on top, so the newer entry's previous procedure is
  // SubclassWndProc itself. Undoing has to go through both to reach the original.
  ASSERT_EQ(Callback::EntryCount(), 2u);
  EXPECT_EQ(Callback::EntryPrevWndProc(1), &Callback::SubclassWndProc);
  auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 3u) << "no MSG_DISCONNECT for the refused registration";
  EXPECT_EQ(requests[1].code, zelmik::CD_CONNECT);

  connector->Disconnect();
  EXPECT_EQ(Callback::EntryCount(), 0u);
  EXPECT_EQ(GetWindowLongA(connector->hWnd(), GWL_WNDPROC), original);
}

TEST(Lifecycle, ConnectWhileConnectedDisconnectsFirst) {
  FakeHost host;
  host.SetPluginNumber(3);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  host.ClearRequests();

  bool oldBlockGoneWhenAsked = false;
  host.SetAnswer([&](const Request& r) {
    if (r.code == zelmik::CD_CONNECT) {
      // Both registrations use the same block name, so the old block can be told from the new one
      // only at this moment, before the host has given the number that the new one is made for.
      oldBlockGoneWhenAsked = !FakeHost::BlockExists(kPluginName);
      return LRESULT{8};
    }
    return LRESULT{0};
  });
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(requests[0].wParam, 3u);
  EXPECT_EQ(requests[0].lParam, 0);
  EXPECT_EQ(requests[1].code, zelmik::CD_CONNECT);
  EXPECT_EQ(requests[2].code, zelmik::CD_SHAREDMEMORY);
  EXPECT_TRUE(oldBlockGoneWhenAsked);
  EXPECT_EQ(connector->PluginID(), 8);
  // One entry, where a Connect after a refusal ends with two: leaving first has removed the old
  // one.
  EXPECT_EQ(Callback::EntryCount(), 1u);
  EXPECT_TRUE(FakeHost::BlockExists(kPluginName));
  host.SetAnswer(nullptr);
}

TEST(Lifecycle, ConnectWhileConnectedToAHostThatIsGone) {
  auto connector = Zelmik::Create();
  {
    FakeHost host;
    ASSERT_TRUE(connector->Connect(L"Resumora"));
  }
  // The connector still holds its number, so it starts by leaving, though the host's window is
  // gone: number, block and entry are released. Then the lookup finds nothing and HostWnd becomes
  // null, which a plain Disconnect would not do.
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->PluginID(), 0);
  EXPECT_EQ(connector->HostWnd(), nullptr);
  EXPECT_FALSE(connector->HasReplyBlock());
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  EXPECT_EQ(Callback::EntryCount(), 0u);
}

TEST(Lifecycle, ARestartedHostIsReachedOnlyThroughANewConnect) {
  auto connector = Zelmik::Create();
  auto first = std::make_unique<FakeHost>();
  first->SetPluginNumber(3);
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  first.reset();
  FakeHost second;
  second.SetPluginNumber(4);
  // Goes to the stored handle of a destroyed window, where SendMessage fails and returns 0.
  // Nothing looks for the host again, although the second one could be found by its title.
  connector->SaveSettings();
  EXPECT_EQ(connector->DesktopCount(), 0) << "a gone window answers 0";
  EXPECT_TRUE(second.Requests().empty()) << "requests go to the window Connect found";
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->HostWnd(), second.Window());
  EXPECT_EQ(connector->PluginID(), 4);
}

TEST(Lifecycle, EmptyNameIsOutOfRange) {
  FakeHost host;
  auto connector = Zelmik::Create();
  EXPECT_THROW(connector->Connect(L""), std::out_of_range);
  EXPECT_TRUE(host.Requests().empty());
  EXPECT_EQ(connector->PluginID(), 0);
  EXPECT_EQ(connector->HostWnd(), host.Window());
  EXPECT_TRUE(Subclassed(connector->hWnd())) << "the subclassing made before the check stays";

  host.SetPluginNumber(-2);
  EXPECT_FALSE(connector->Connect(L"Resumora"));
  host.ClearRequests();
  // The name is checked before CD_CONNECT is sent, so no new answer replaces the -2.
  EXPECT_THROW(connector->Connect(L""), std::out_of_range);
  EXPECT_EQ(connector->PluginID(), -2) << "the earlier answer is kept";
  EXPECT_TRUE(host.Requests().empty());

  host.SetPluginNumber(4);
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  host.ClearRequests();
  // An empty name costs a connected connector its registration: it has already left with 4 when
  // the check throws.
  EXPECT_THROW(connector->Connect(L""), std::out_of_range);
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 1u) << "a connected connector disconnects before the check";
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(connector->PluginID(), 0);
  // Still needed although nothing is registered: the throwing Connect subclassed the window again
  // after leaving, and that entry would otherwise remain.
  connector->Disconnect();
  EXPECT_EQ(Callback::EntryCount(), 0u);
}

// An empty name is found out only after the host has been found and the
// window subclassed, so Connect throws with both in place (and a connected
// connector has already left). Disconnect undoes them.
TEST(Lifecycle, WhatAnEmptyNameLeavesAndDisconnectClears) {
  struct Case {
    const char* name;
    LRESULT before;  // the host's answer to a Connect before the empty one; 0: none made
    std::vector<UINT> sentByTheThrowingConnect;
    std::int32_t pluginIdAfterThrow;
    std::size_t entriesAfterThrow;
  };
  // After a refusal there are two entries, one from the refused Connect and one from the throwing
  // one, and -2 is kept. When connected, leaving with 4 clears the first entry and the number, and
  // the throwing Connect then adds an entry of its own, which makes one.
  const Case cases[] = {
      {"never connected", 0, {}, 0, 1},
      {"after a refusal", -2, {}, -2, 2},
      {"connected", 4, {zelmik::MSG_DISCONNECT}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    auto connector = Zelmik::Create();
    const LONG original = GetWindowLongA(connector->hWnd(), GWL_WNDPROC);
    if (c.before != 0) {
      host.SetPluginNumber(c.before);
      EXPECT_EQ(connector->Connect(L"Resumora"), c.before > 0);
      host.ClearRequests();
    }

    EXPECT_THROW(connector->Connect(L""), std::out_of_range);
    std::vector<UINT> sent;
    // The message number is enough here: a CD_CONNECT sent by mistake would add an element and
    // break the comparison.
    for (const Request& r : host.Requests()) sent.push_back(r.message);
    EXPECT_EQ(sent, c.sentByTheThrowingConnect);
    EXPECT_EQ(connector->HostWnd(), host.Window());
    EXPECT_EQ(connector->PluginID(), c.pluginIdAfterThrow);
    EXPECT_TRUE(Subclassed(connector->hWnd()));
    EXPECT_EQ(Callback::EntryCount(), c.entriesAfterThrow);
    EXPECT_FALSE(connector->HasReplyBlock());
    EXPECT_FALSE(FakeHost::BlockExists(kPluginName));

    host.ClearRequests();
    connector->Disconnect();
    EXPECT_TRUE(host.Requests().empty()) << "nothing registered, nothing to leave";
    EXPECT_EQ(connector->PluginID(), 0);
    EXPECT_EQ(connector->HostWnd(), host.Window());
    EXPECT_EQ(Callback::EntryCount(), 0u);
    EXPECT_EQ(GetWindowLongA(connector->hWnd(), GWL_WNDPROC), original) << "every subclassing undone";
  }
}

TEST(Lifecycle, DisconnectInEveryState) {
  FakeHost host;
  auto never = Zelmik::Create();
  never->Disconnect(5);
  EXPECT_TRUE(host.Requests().empty());
  EXPECT_EQ(never->PluginID(), 0);
  EXPECT_EQ(never->HostWnd(), nullptr);

  host.SetPluginNumber(2);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  host.ClearRequests();
  connector->Disconnect(5);
  // The first call has already set the number to 0, and without a number there is nothing to send.
  connector->Disconnect(5);
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 1u) << "the second Disconnect sends nothing";
  EXPECT_EQ(requests[0].wParam, 2u);
  EXPECT_EQ(requests[0].lParam, 5);
}

TEST(Lifecycle, DestructionWhileConnectedDisconnects) {
  FakeHost host;
  host.SetPluginNumber(7);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  // Kept aside because the connector cannot be asked for its window once it is gone.
  const HWND window = connector->hWnd();
  host.ClearRequests();
  // No operation of the connector is running, so it is destroyed at once and the disconnect has
  // been sent when reset returns. The tests below release it from inside an event, where this has
  // to wait.
  connector.reset();
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(requests[0].wParam, 7u);
  EXPECT_EQ(requests[0].lParam, 0);
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  EXPECT_EQ(Callback::EntryCount(), 0u);
  EXPECT_FALSE(IsWindow(window));
}

// ---- Destruction by the owner during one of the connector's own events ---------

struct SelfDestroyingOwner : RecordingEvents {
  // The base is built before this member and destroyed after it, so the connector has a complete
  // event receiver for its whole life.
  Zelmik::Ptr connector = Zelmik::Create(this);
};

TEST(Lifecycle, OwnerDestroysTheConnectorInsideAnEvent) {
  FakeHost host;
  host.SetPluginNumber(5);
  SelfDestroyingOwner owner;
  ASSERT_TRUE(owner.connector->Connect(L"Resumora"));
  const HWND window = owner.connector->hWnd();
  host.ClearRequests();

  bool aliveInHandler = false;
  owner.onSwitchRequest = [&](std::int32_t& ReturnValue) {
    // The subclass procedure that called this handler is still working on the connector, so
    // letting go of the pointer must not destroy it yet. Window, entry and registration stay until
    // the message is done, and only then is MSG_DISCONNECT sent.
    owner.connector.reset();
    // Still there until the message has been handled.
    aliveInHandler = IsWindow(window) && Callback::EntryCount() == 1 && host.Requests().empty();
    ReturnValue = 7;
  };
  // When this returns the postponed destruction has happened too, so the checks below may use only
  // the saved handle and the host's records.
  const LRESULT answer = SendMessageA(window, zelmik::NTF_SWITCHREQUEST, 0, 0);
  EXPECT_TRUE(aliveInHandler);
  EXPECT_EQ(answer, 7) << "the message still gets the handler's answer";
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(requests[0].lParam, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
  EXPECT_EQ(owner.log.size(), 1u);
}

TEST(Lifecycle, OwnerDestroysTheConnectorInsideANestedEvent) {
  // An option value arrives while LoadSettings waits; its handler lets the
  // connector go. It must live until LoadSettings has returned.
  FakeHost host;
  SelfDestroyingOwner owner;
  ASSERT_TRUE(owner.connector->Connect(L"Resumora"));
  // The handler empties owner.connector while LoadSettings runs, so the call is made through a
  // plain pointer. It is valid only until LoadSettings returns; after that the test uses the
  // window handle.
  Zelmik* raw = owner.connector.get();
  const HWND window = raw->hWnd();
  std::vector<std::string> order;
  host.SetAnswer([&](const Request& r) {
    if (r.message == zelmik::MSG_LOADSETTINGS) {
      testing_support::SendRecord(window, host.Window(), zelmik::CD_OPTIONVALUE,
                                  zelmik::wire::IntegerOptionValueRecord(1, 3));
      // By now the handler for the first value has let the connector go, so this second value must
      // reach nobody: the log ends with "IntegerOptionValue 1 3".
      testing_support::SendRecord(window, host.Window(), zelmik::CD_OPTIONVALUE,
                                  zelmik::wire::IntegerOptionValueRecord(2, 4));
      // Noted while LoadSettings is still waiting. With MSG_DISCONNECT after it, the order shows
      // that the end of the inner event is not enough: the connector waits for its outermost
      // operation to finish.
      order.push_back("LoadSettings answered");
    }
    if (r.message == zelmik::MSG_DISCONNECT) order.push_back("MSG_DISCONNECT");
    return LRESULT{0};
  });
  owner.onEvent = [&](const std::string&) { owner.connector.reset(); };
  raw->LoadSettings();
  EXPECT_EQ(order, (std::vector<std::string>{"LoadSettings answered", "MSG_DISCONNECT"}));
  EXPECT_EQ(owner.log, (std::vector<std::string>{"IntegerOptionValue 1 3"})) << "no event after the owner let go";
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace hostlink_tests
