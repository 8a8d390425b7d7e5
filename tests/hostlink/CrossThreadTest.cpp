// The host on a thread of its own: the plugin's SendMessageA really blocks,
// and the host's messages are delivered while it waits, as between two
// processes.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "Bytes.h"
#include "Connected.h"
#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::HostThread;
using testing_support::Request;
using zelmik::Zelmik;
namespace wire = zelmik::wire;

struct OwnerWithConnector : RecordingEvents {
  Zelmik::Ptr connector = Zelmik::Create(this);
};

TEST(CrossThread, OptionValuesArriveWhileLoadSettingsWaits) {
  HostThread thread;
  FakeHost& host = thread.Host();
  host.SetPluginNumber(5);
  OwnerWithConnector owner;
  ASSERT_TRUE(owner.connector->Connect(L"Resumora"));
  const HWND plugin = owner.connector->hWnd();
  const HWND hostWnd = host.Window();

  bool insideLoadSettings = false;
  std::vector<bool> eventsInside;
  owner.onEvent = [&](const std::string&) { eventsInside.push_back(insideLoadSettings); };
  host.SetAnswer([&](const Request& r) -> LRESULT {
    if (r.message != zelmik::MSG_LOADSETTINGS) return 0;
    EXPECT_EQ(r.wParam, 5u);
    EXPECT_EQ(testing_support::SendRecord(plugin, hostWnd, zelmik::CD_OPTIONVALUE,
                                          wire::IntegerOptionValueRecord(1, 3)),
              0);
    testing_support::SendRecord(plugin, hostWnd, zelmik::CD_OPTIONVALUE, wire::StringOptionValueRecord(2, "abc"));
    return 0;
  });
  insideLoadSettings = true;
  owner.connector->LoadSettings();
  insideLoadSettings = false;
  EXPECT_EQ(owner.log, (std::vector<std::string>{"IntegerOptionValue 1 3", "StringOptionValue 2 \"abc\""}));
  EXPECT_EQ(eventsInside, (std::vector<bool>{true, true}));
  host.SetAnswer(nullptr);
}

TEST(CrossThread, TextAnswerFromAnotherThread) {
  HostThread thread;
  FakeHost& host = thread.Host();
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  host.SetAnswer([](const Request&) { return FakeHost::WriteReply(kPluginName, "Desk 2"); });
  EXPECT_EQ(connector->GetDesktopName(2), L"Desk 2");
  host.SetAnswer(nullptr);
}

// An event handler disconnects (and perhaps connects again) while a text
// request waits: the block that was asked for is gone, and whatever the
// connector holds now is no answer to the request.
TEST(CrossThread, DisconnectDuringATextRequestReadsNothing) {
  for (bool reconnect : {false, true}) {
    SCOPED_TRACE(reconnect ? "disconnect and connect again" : "disconnect");
    HostThread thread;
    FakeHost& host = thread.Host();
    OwnerWithConnector owner;
    ASSERT_TRUE(owner.connector->Connect(L"Resumora"));
    const HWND plugin = owner.connector->hWnd();
    owner.onEvent = [&](const std::string& event) {
      if (event != "Configure") return;
      owner.connector->Disconnect();
      if (reconnect) {
        EXPECT_TRUE(owner.connector->Connect(L"Resumora"));
      }
    };
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (r.code != zelmik::CD_GETDESKTOPNAME) return r.code == zelmik::CD_CONNECT ? 5 : 0;
      const LRESULT n = FakeHost::WriteReply(kPluginName, "abc");
      SendMessageA(plugin, zelmik::NTF_CONFIGURE, 0, 0);
      return n;
    });
    host.ClearRequests();
    EXPECT_EQ(Escape(owner.connector->GetDesktopName(1)), "");
    const auto requests = host.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, zelmik::CD_GETDESKTOPNAME);
    EXPECT_EQ(requests[1].message, zelmik::MSG_DISCONNECT);
    EXPECT_EQ(owner.connector->IsConnected(), reconnect);
    host.SetAnswer(nullptr);
  }
}

// The owner lets the connector go during an event that a host on another
// thread sent: that host's SendMessage is answered before the connector
// tells it that it leaves.
TEST(CrossThread, DeferredDestructionAnswersTheHostBeforeLeaving) {
  struct Case {
    UINT message;
    bool handlerThrows;
    LRESULT answer;
  };
  for (const Case& c : {Case{zelmik::NTF_SHUTDOWN, false, 0}, Case{zelmik::NTF_SWITCHREQUEST, false, 7},
                        Case{zelmik::NTF_SWITCHREQUEST, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.message) + (c.handlerThrows ? ", handler throws" : ""));
    HostThread thread;
    FakeHost& host = thread.Host();
    host.SetPluginNumber(4);
    OwnerWithConnector owner;
    ASSERT_TRUE(owner.connector->Connect(L"Resumora"));
    const HWND plugin = owner.connector->hWnd();
    owner.onEvent = [&](const std::string&) { owner.connector.reset(); };
    owner.onSwitchRequest = [&](std::int32_t& ReturnValue) {
      ReturnValue = 7;
      if (c.handlerThrows) throw std::runtime_error("after letting the connector go");
    };

    std::atomic<bool> answered{false};
    std::atomic<int> disconnects{0};
    bool answeredBeforeDisconnect = false;
    host.SetAnswer([&](const Request& r) -> LRESULT {
      if (r.message == zelmik::MSG_DISCONNECT) {
        ++disconnects;
        answeredBeforeDisconnect = answered.load();
        EXPECT_EQ(r.wParam, 4u);
        EXPECT_EQ(r.lParam, 0);
      }
      return 0;
    });
    LRESULT result = -1;
    thread.Run([&] {
      result = SendMessageA(plugin, c.message, 0, 0);
      answered = true;
    });
    // The disconnect reaches the host once its loop runs again.
    thread.Run([] {});
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(disconnects.load(), 1);
    EXPECT_TRUE(answeredBeforeDisconnect);
    EXPECT_FALSE(IsWindow(plugin));
    EXPECT_FALSE(FakeHost::BlockExists(kPluginName));
    host.SetAnswer(nullptr);
  }
}

// Any process can send the connector's window a close or quit request; the
// window must stay until its owner lets the connector go, or the host could
// no longer reach the plugin.
TEST(CrossThread, CloseRequestsFromOutsideLeaveTheConnectorWindowInPlace) {
  HostThread thread;
  RecordingEvents events;
  auto connector = Zelmik::Create(&events);
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  const HWND plugin = connector->hWnd();
  for (UINT message : {UINT(WM_CLOSE), UINT(WM_SYSCOMMAND)}) {
    thread.Run([&] { SendMessageA(plugin, message, message == WM_SYSCOMMAND ? SC_CLOSE : 0, 0); });
    EXPECT_TRUE(IsWindow(plugin)) << "message " << message;
  }
  thread.Run([&] { SendMessageA(plugin, zelmik::NTF_LOAD, 0, 0); });
  EXPECT_EQ(events.log, std::vector<std::string>{"Load"});
  connector.reset();
  EXPECT_FALSE(IsWindow(plugin));
}

}  // namespace
}  // namespace hostlink_tests
