// The two mistakes a plugin author makes without noticing are reported:
// an exception that leaves an event handler, and a call from a thread that
// is not the connector's.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Connected.h"
#include "zelmik/HostWire.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

using zelmik::Zelmik;

struct Reported : Connected {
  Reported() {
    connector->SetDiagnostics([](void* self,
                                 std::string_view line) { static_cast<Reported*>(self)->lines.emplace_back(line); },
                              this);
  }
  std::vector<std::string> lines;
};

TEST(Diagnostics, AnExceptionFromAHandlerIsReportedAndTheHostAnswered0) {
  struct Case {
    const char* name;
    UINT message;
    std::function<void()> raise;  // what the handler throws
    std::string expected;
  };
  const Case cases[] = {
      {"a std::exception", zelmik::NTF_SWITCHED, [] { throw std::runtime_error("disk full"); },
       "the Switched handler threw: disk full"},
      {"anything else", zelmik::NTF_LOAD, [] { throw 42; },
       "the Load handler threw something that is not a std::exception"},
      {"from a switch request", zelmik::NTF_SWITCHREQUEST, [] { throw std::logic_error("no"); },
       "the SwitchRequest handler threw: no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reported s;
    ASSERT_TRUE(s.connected);
    s.events.onEvent = [&](const std::string&) { c.raise(); };
    s.events.onSwitchRequest = [](std::int32_t& ReturnValue) { ReturnValue = 9; };
    EXPECT_EQ(SendMessageA(s.connector->hWnd(), c.message, 0, 0), 0);
    EXPECT_EQ(s.lines, std::vector<std::string>{c.expected});
    EXPECT_TRUE(s.connector->IsConnected()) << "a fault in a handler does not end the connection";
  }
}

// A report is one line of at most 511 characters, cut where the line's own
// buffer ends: a long message loses its end, and nothing is written beyond.
TEST(Diagnostics, AReportLongerThanItsLineIsCutToIt) {
  Reported s;
  const std::string message(600, 'x');
  s.events.onEvent = [&](const std::string&) { throw std::runtime_error(message); };
  EXPECT_EQ(SendMessageA(s.connector->hWnd(), zelmik::NTF_LOAD, 0, 0), 0);
  ASSERT_EQ(s.lines.size(), 1u);
  const std::string prefix = "the Load handler threw: ";
  EXPECT_EQ(s.lines[0], prefix + message.substr(0, 511 - prefix.size()));
}

TEST(Diagnostics, AnOptionValueHandlerThatThrowsIsNamed) {
  Reported s;
  s.events.onEvent = [](const std::string&) { throw std::runtime_error("bad value"); };
  testing_support::SendRecord(s.connector->hWnd(), s.host.Window(), zelmik::CD_OPTIONVALUE,
                              zelmik::wire::IntegerOptionValueRecord(1, 3));
  EXPECT_EQ(s.lines, std::vector<std::string>{"the IntegerOptionValue handler threw: bad value"});
}

TEST(Diagnostics, ACallFromAnotherThreadSendsNothingAndIsReported) {
  Reported s;
  ASSERT_TRUE(s.connected);
  bool connected = true;
  std::int16_t count = -1;
  std::wstring name = L"x";
  std::thread([&] {
    s.connector->SwitchDesktop(2);
    count = s.connector->DesktopCount();
    name = s.connector->GetDesktopName(1);
    connected = s.connector->Connect(L"Other");
    s.connector->Disconnect();
    s.connector->Leave();
  }).join();
  EXPECT_TRUE(s.host.Requests().empty());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(name, L"");
  EXPECT_FALSE(connected);
  EXPECT_TRUE(s.connector->IsConnected()) << "the other thread's Disconnect and Leave changed nothing";
  const std::vector<std::string> expected = {
      "SwitchDesktop called from another thread; nothing was sent",
      "DesktopCount called from another thread; nothing was sent",
      "GetDesktopName called from another thread; nothing was sent",
      "Connect called from another thread; nothing was sent",
      "Disconnect called from another thread; nothing was sent",
      "Leave called from another thread; nothing was sent",
  };
  EXPECT_EQ(s.lines, expected);
}

TEST(Diagnostics, WithoutASinkOrWithAThrowingOneNothingEscapes) {
  for (bool throwingSink : {false, true}) {
    SCOPED_TRACE(throwingSink ? "a sink that throws" : "no sink");
    Connected s;
    if (throwingSink) {
      s.connector->SetDiagnostics([](void*, std::string_view) { throw std::runtime_error("sink"); });
    } else {
      s.connector->SetDiagnostics(nullptr);
    }
    s.events.onEvent = [](const std::string&) { throw std::runtime_error("handler"); };
    EXPECT_EQ(SendMessageA(s.connector->hWnd(), zelmik::NTF_CONFIGURE, 0, 0), 0);
    std::thread([&] { s.connector->SaveSettings(); }).join();
    EXPECT_TRUE(s.host.Requests().empty());
  }
}

}  // namespace
}  // namespace hostlink_tests

namespace hostlink_tests {
namespace {

// Only the connector's thread can take its window and subclass down, and
// only it may write what that thread reads: a connector destroyed from
// elsewhere is reported and left exactly as it was, so that the host's next
// message finds a live object, not freed memory, and no field changes under
// the thread that owns it.
TEST(Diagnostics, DestroyedFromAnotherThreadItIsReportedAndLeftInPlace) {
  testing_support::FakeHost host;
  RecordingEvents events;
  std::vector<std::string> lines;
  Zelmik::Ptr connector = Zelmik::Create(&events);
  connector->SetDiagnostics(
      [](void* out, std::string_view line) { static_cast<std::vector<std::string>*>(out)->emplace_back(line); },
      &lines);
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  host.ClearRequests();
  Zelmik* const leftInPlace = connector.get();
  const HWND window = leftInPlace->hWnd();
  std::thread([&] { connector.reset(); }).join();
  EXPECT_EQ(lines, std::vector<std::string>{
                       "the connector was destroyed from another thread; it was left in place, not freed"});
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(leftInPlace->State(), zelmik::ConnectionState::Connected);
  EXPECT_EQ(SendMessageA(window, zelmik::NTF_LOAD, 0, 0), 0);
  EXPECT_EQ(events.log, std::vector<std::string>{"Load"}) << "the other thread changed what the owner hears";
  EXPECT_TRUE(host.Requests().empty());
  // Released again from its own thread, it leaves and goes, as any
  // connector does: this test leaves no registration, subclass or reply
  // block to the next.
  Zelmik::Deleter()(leftInPlace);
  EXPECT_FALSE(IsWindow(window));
  ASSERT_EQ(host.Requests().size(), 1u);
  EXPECT_EQ(host.Requests()[0].message, zelmik::MSG_DISCONNECT);
}

}  // namespace
}  // namespace hostlink_tests
