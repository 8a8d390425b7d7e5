// HandleMessage: every notification, the 16-bit checks of the switch
// notifications, and the option-value records, called directly and through
// the connector's real (subclassed) window.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Connected.h"
#include "GuardedMemory.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

using Log = std::vector<std::string>;

// The exception a direct HandleMessage call must let out: std::overflow_error or
// std::invalid_argument. Sent through the window, the same message gives an answer of 0 instead.
enum class Fails { No, Overflow, InvalidArgument };

// One message with the events it must cause and its answer. The last two fields have defaults, so
// a row that answers 0 and does not fail can leave them out.
struct MessageCase {
  std::string name;
  UINT uMsg;
  // Both parameters are held as unsigned 32-bit values and widened without their sign. On a 64-bit
  // build -5 therefore arrives as 0x00000000FFFFFFFB, and the expected "-5" shows that only the
  // low 32 bits are read, as a signed number.
  std::uint32_t wParam;
  std::uint32_t lParam;
  Log events;
  LRESULT result = 0;
  Fails fails = Fails::No;
};

// The window answers exactly what HandleMessage returns, and 0 with no event
// where HandleMessage fails.
void Check(Connected& s, const MessageCase& c) {
  SCOPED_TRACE(c.name);
  const auto w = static_cast<WPARAM>(c.wParam);
  const auto l = static_cast<LPARAM>(c.lParam);
  // The log is emptied before each of the two calls, so that an event from the direct call cannot
  // stand in for one missing through the window.
  s.events.log.clear();
  switch (c.fails) {
    case Fails::No: EXPECT_EQ(s.connector->HandleMessage(nullptr, c.uMsg, w, l), c.result); break;
    case Fails::Overflow: EXPECT_THROW(s.connector->HandleMessage(nullptr, c.uMsg, w, l), std::overflow_error); break;
    case Fails::InvalidArgument:
      EXPECT_THROW(s.connector->HandleMessage(nullptr, c.uMsg, w, l), std::invalid_argument);
      break;
  }
  EXPECT_EQ(s.events.log, c.events) << "direct call";
  s.events.log.clear();
  EXPECT_EQ(SendMessageA(s.connector->hWnd(), c.uMsg, w, l), c.fails == Fails::No ? c.result : 0);
  EXPECT_EQ(s.events.log, c.events) << "through the window";
}

TEST(HandleMessage, EveryNotification) {
  // The switch rows give every half a different value, so that swapped halves show. lParam
  // 0x00040002 holds 2 (from) in its low half and 4 (to) in its high half; wParam 0x00010003 holds
  // flags 3 and trigger 1, which gives "2 4 3 1". The last five rows are codes that must cause no
  // event and answer 0.
  const MessageCase cases[] = {
      {"Switching", zelmik::NTF_SWITCHING, 0x00010003, 0x00040002, {"Switching 2 4 3 1"}},
      {"Switched", zelmik::NTF_SWITCHED, 0x00010003, 0x00040002, {"Switched 2 4 3 1"}},
      {"SwitchRequest, ReturnValue untouched",
       zelmik::NTF_SWITCHREQUEST,
       0x00010003,
       0x00040002,
       {"SwitchRequest 2 4 3 1 0"}},
      {"Shutdown ignores its values", zelmik::NTF_SHUTDOWN, 0xFFFFFFFF, 123, {"Shutdown"}},
      {"Load ignores its values", zelmik::NTF_LOAD, 7, 0xFFFFFFFF, {"Load"}},
      {"Configure", zelmik::NTF_CONFIGURE, 0x80000000, 0x80000000, {"Configure"}},
      {"Hotkey 70000", zelmik::NTF_HOTKEY, 70000, 0, {"Hotkey 70000"}},
      {"Hotkey -5", zelmik::NTF_HOTKEY, static_cast<std::uint32_t>(-5), 0, {"Hotkey -5"}},
      {"MenuCommand 70000", zelmik::NTF_MENUCOMMAND, 70000, 9, {"MenuCommand 70000"}},
      {"MenuCommand -5", zelmik::NTF_MENUCOMMAND, static_cast<std::uint32_t>(-5), 0, {"MenuCommand -5"}},
      {"DesktopCountChanged 70000", zelmik::NTF_DESKTOPCOUNTCHANGED, 70000, 0, {"DesktopCountChanged 70000"}},
      {"DesktopCountChanged -5",
       zelmik::NTF_DESKTOPCOUNTCHANGED,
       static_cast<std::uint32_t>(-5),
       0,
       {"DesktopCountChanged -5"}},
      {"PowerEvent passes both whole",
       zelmik::NTF_POWEREVENT,
       static_cast<std::uint32_t>(-5),
       0x80000000,
       {"PowerEvent -5 -2147483648"}},
      {"1907 is no plain notification", 1907, 1, 1, {}},
      {"1901", 1901, 1, 1, {}},
      {"1913", 1913, 1, 1, {}},
      {"1024", WM_USER, 1, 1, {}},
      {"2019", zelmik::MSG_DISCONNECT, 1, 1, {}},
  };
  Connected s;
  ASSERT_TRUE(s.connected);
  for (const MessageCase& c : cases) Check(s, c);
}

TEST(HandleMessage, SwitchHalvesMustFitIn16Bits) {
  // Each of the four halves in turn: 32767 passes, 32768 and 65535 stop the
  // message before its event.
  struct Switch {
    UINT uMsg;
    const char* event;
    // What the event's log line has after the four halves: SwitchRequest also logs ReturnValue,
    // which is still 0 at that point.
    const char* tail;
  };
  const Switch switches[] = {{zelmik::NTF_SWITCHING, "Switching", ""},
                             {zelmik::NTF_SWITCHED, "Switched", ""},
                             {zelmik::NTF_SWITCHREQUEST, "SwitchRequest", " 0"}};
  struct Half {
    // Says where one half lies: in wParam or lParam, and how far it is shifted.
    const char* name;
    bool inW;
    int shift;
  };
  // These stand in the order in which the events log them, because the index also serves as the
  // position in the expected text below.
  const Half halves[] = {{"FromDesktop", false, 0},
                         {"ToDesktop", false, 16},
                         {"Flags", true, 0},
                         {"Trigger", true, 16}};
  Connected s;
  for (const Switch& sw : switches) {
    for (int h = 0; h < 4; ++h) {
      // 32767 is the largest signed 16-bit value and 32768 the first beyond it. 65535 would turn
      // into -1 if it were merely cast, so it shows that the range is really checked.
      for (std::uint32_t value : {32767u, 32768u, 65535u}) {
        MessageCase c{std::string(sw.event) + " " + halves[h].name + " = " + std::to_string(value), sw.uMsg, 0, 0, {}};
        (halves[h].inW ? c.wParam : c.lParam) = value << halves[h].shift;
        if (value == 32767u) {
          std::string args;
          // Only the half under test is not 0: with h = 1 the text becomes " 0 32767 0 0".
          for (int k = 0; k < 4; ++k) args += (k == h ? " 32767" : " 0");
          c.events = {std::string(sw.event) + args + sw.tail};
        } else {
          // The events stay empty here, because the check comes before the handler is called.
          c.fails = Fails::Overflow;
        }
        Check(s, c);
      }
    }
  }
}

TEST(HandleMessage, SwitchRequestAnswersWithReturnValue) {
  Connected s;
  // The answer is signed: -1 must come back as -1 in the full width of LRESULT, not as 4294967295.
  for (std::int32_t set : {7, -1, 0x7FFFFFFF}) {
    s.events.onSwitchRequest = [set](std::int32_t& ReturnValue) { ReturnValue = set; };
    // The logged ReturnValue is 0 although the answer is the value set, because the event is
    // recorded before onSwitchRequest assigns it.
    Check(s, {"ReturnValue " + std::to_string(set),
              zelmik::NTF_SWITCHREQUEST,
              0,
              0x00020001,
              {"SwitchRequest 1 2 0 0 0"},
              set});
  }
  // No owner, so no handler: the answer stays 0.
  testing_support::FakeHost& host = s.host;
  auto orphan = zelmik::Zelmik::Create(nullptr);
  ASSERT_TRUE(orphan->Connect(L"Orphan"));
  EXPECT_EQ(orphan->HandleMessage(nullptr, zelmik::NTF_SWITCHREQUEST, 0, 0), 0);
  EXPECT_EQ(SendMessageA(orphan->hWnd(), zelmik::NTF_SWITCHREQUEST, 0, 0), 0);
  EXPECT_EQ(SendMessageA(orphan->hWnd(), zelmik::NTF_LOAD, 0, 0), 0);
  (void)host;
}

TEST(HandleMessage, AHandlersExceptionStopsAtTheWindow) {
  Connected s;
  s.events.onSwitchRequest = [](std::int32_t& ReturnValue) {
    // Assigned before the throw, so that the 0 answered through the window shows that a value set
    // by a failing handler is dropped.
    ReturnValue = 7;
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(s.connector->HandleMessage(nullptr, zelmik::NTF_SWITCHREQUEST, 0, 0), std::runtime_error);
  EXPECT_EQ(SendMessageA(s.connector->hWnd(), zelmik::NTF_SWITCHREQUEST, 0, 0), 0);
  s.events.onSwitchRequest = nullptr;
  EXPECT_EQ(SendMessageA(s.connector->hWnd(), zelmik::NTF_SWITCHREQUEST, 0, 0), 0);
  // One direct call and two through the window. The calls that threw are logged too, since the
  // event is recorded before onSwitchRequest runs.
  EXPECT_EQ(s.events.log.size(), 3u) << "the connector goes on after a failed handler";
}

// ---- Option-value records ----------------------------------------------------------

// A record placed so that it ends where an inaccessible page begins.
struct GuardedRecord {
  // cds points into this memory, so the whole object must live until the message has been
  // answered.
  GuardedMemory memory;
  COPYDATASTRUCT cds{};
  GuardedRecord(ULONG_PTR code, const Bytes& bytes) {
    cds.dwData = code;
    cds.cbData = static_cast<DWORD>(bytes.size());
    cds.lpData = memory.Place(bytes);
  }
  LPARAM Param() { return reinterpret_cast<LPARAM>(&cds); }
};

// The sender's window goes in wParam, as WM_COPYDATA has it. Whether the record is taken, ignored
// or faulty, the window answers 0, so only the log and the direct call tell these cases apart.
void CheckRecord(Connected& s, const std::string& name, HWND sender, ULONG_PTR code, const Bytes& bytes,
                 const Log& events, Fails fails = Fails::No) {
  SCOPED_TRACE(name + ": " + Hex(bytes));
  GuardedRecord record(code, bytes);
  ASSERT_TRUE(record.memory.Valid());
  const auto w = reinterpret_cast<WPARAM>(sender);
  s.events.log.clear();
  if (fails == Fails::InvalidArgument)
    EXPECT_THROW(s.connector->HandleMessage(nullptr, WM_COPYDATA, w, record.Param()), std::invalid_argument);
  else EXPECT_EQ(s.connector->HandleMessage(nullptr, WM_COPYDATA, w, record.Param()), 0);
  EXPECT_EQ(s.events.log, events) << "direct call";
  s.events.log.clear();
  EXPECT_EQ(SendMessageA(s.connector->hWnd(), WM_COPYDATA, w, record.Param()), 0);
  EXPECT_EQ(s.events.log, events) << "through the window";
}

TEST(HandleMessage, OptionValueRecordsFromTheHost) {
  Connected s;
  const HWND host = s.host.Window();
  const ULONG_PTR code = zelmik::CD_OPTIONVALUE;
  // A record is one type byte, a four-byte ID with its lowest byte first, then the value. An
  // integer record thus takes 1 + 4 + 4 = 9 bytes.
  CheckRecord(s, "integer -1", host, code, Cat({{1}, {1, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}}),
              {"IntegerOptionValue 1 -1"});
  CheckRecord(s, "string abc", host, code, Cat({{2}, {5, 0, 0, 0}, Ascii("abc"), {0}}),
              {"StringOptionValue 5 \"abc\""});
  CheckRecord(s, "string empty", host, code, Cat({{2}, {5, 0, 0, 0}, {0}}), {"StringOptionValue 5 \"\""});
  // The final byte is taken off without a look at it: "abcd" with no NUL after it arrives as
  // "abc".
  CheckRecord(s, "last byte dropped whatever it is", host, code, Cat({{2}, {5, 0, 0, 0}, Ascii("abcd")}),
              {"StringOptionValue 5 \"abc\""});
  CheckRecord(s, "inner NUL kept", host, code, Cat({{2}, {6, 0, 0, 0}, {'a', 0, 'b', 0}}),
              {"StringOptionValue 6 \"a\\u0000b\""});
  // After the five header bytes there is no last byte to take off, so this is an error and not an
  // empty text. An empty text needs six bytes.
  CheckRecord(s, "string without its last byte", host, code, Cat({{2}, {5, 0, 0, 0}}), {}, Fails::InvalidArgument);
  // An unknown type, another code or another sender is no error: the record is ignored, with no
  // event and an answer of 0.
  CheckRecord(s, "type 3", host, code, Cat({{3}, {1, 0, 0, 0}, {1, 0, 0, 0}}), {});
  CheckRecord(s, "another code", host, zelmik::CD_OPTIONVALUE - 1, Cat({{1}, {1, 0, 0, 0}, {1, 0, 0, 0}}), {});
  CheckRecord(s, "another sender", s.connector->hWnd(), code, Cat({{1}, {1, 0, 0, 0}, {1, 0, 0, 0}}), {});
  CheckRecord(s, "no sender", nullptr, code, Cat({{1}, {1, 0, 0, 0}, {1, 0, 0, 0}}), {});

  s.events.overwriteStringValue = L"ignored";
  CheckRecord(s, "a handler's assignment is discarded", host, code, Cat({{2}, {5, 0, 0, 0}, Ascii("x"), {0}}),
              {"StringOptionValue 5 \"x\""});
}

TEST(HandleMessage, ARecordFromAnotherWindowIsNotEvenRead) {
  Connected s;
  GuardedMemory memory;
  // lParam points at the inaccessible page: reading the COPYDATASTRUCT faults.
  const auto unreadable = reinterpret_cast<LPARAM>(memory.Boundary());
  // No sender, the connector's own window and a handle that is not the host's. The sender must be
  // compared before anything is read through lParam, or these calls would fault.
  for (HWND sender : {static_cast<HWND>(nullptr), s.connector->hWnd(), reinterpret_cast<HWND>(0x1234)})
    EXPECT_EQ(s.connector->HandleMessage(nullptr, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), unreadable), 0);
  const auto host = reinterpret_cast<WPARAM>(s.host.Window());
  EXPECT_EQ(s.connector->HandleMessage(nullptr, WM_COPYDATA, host, 0), 0) << "the host without a record";
  EXPECT_TRUE(s.events.log.empty());
}

TEST(HandleMessage, RecordsOfEveryLengthReadNothingBeyondTheirEnd) {
  Connected s;
  const HWND host = s.host.Window();
  // type, ID 0x44332211, then the value or text "abcdefgh"
  const Bytes full = Cat({{0}, {0x11, 0x22, 0x33, 0x44}, Ascii("abcdefgh")});
  const std::string id = std::to_string(0x44332211);
  // 0 and 3 lie on either side of the two known types and must give no event at any length.
  for (std::uint8_t type : {std::uint8_t{0}, zelmik::OPT_INTEGER, zelmik::OPT_STRING, std::uint8_t{3}}) {
    // Each length from nothing to seven bytes past the header is tried, and the guard page makes
    // any read beyond the record's end fault.
    for (std::size_t length = 0; length <= 12; ++length) {
      Bytes record(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
      // An empty record has no type byte to set.
      if (length > 0) record[0] = type;
      Log events;
      Fails fails = Fails::No;
      if (length >= 5 && type == zelmik::OPT_INTEGER && length >= 9) {
        // An integer needs all nine bytes, and any after them are ignored. The bytes of "abcd",
        // lowest first, make 0x64636261.
        events = {"IntegerOptionValue " + id + " " + std::to_string(0x64636261)};
      } else if (length == 5 && type == zelmik::OPT_STRING) {
        fails = Fails::InvalidArgument;
      } else if (length >= 6 && type == zelmik::OPT_STRING) {
        // Five header bytes and the dropped last byte leave length - 6 characters: a record of 8
        // bytes holds "abc" and gives "ab".
        events = {"StringOptionValue " + id + " \"" + std::string("abcdefgh").substr(0, length - 6) + "\""};
      }
      CheckRecord(s, "type " + std::to_string(type) + ", " + std::to_string(length) + " bytes", host,
                  zelmik::CD_OPTIONVALUE, record, events, fails);
    }
  }
  // No data at all, as a sender may give for an empty record; and a record
  // that claims bytes but points at none, which only a forged message has:
  // neither is read.
  for (DWORD claimed : {DWORD{0}, DWORD{9}}) {
    SCOPED_TRACE(claimed);
    COPYDATASTRUCT empty{zelmik::CD_OPTIONVALUE, claimed, nullptr};
    EXPECT_EQ(s.connector->HandleMessage(nullptr, WM_COPYDATA, reinterpret_cast<WPARAM>(host),
                                         reinterpret_cast<LPARAM>(&empty)),
              0);
    EXPECT_EQ(SendMessageA(s.connector->hWnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(host),
                           reinterpret_cast<LPARAM>(&empty)),
              0);
  }
  EXPECT_TRUE(s.events.log.empty());
}

}  // namespace
}  // namespace hostlink_tests
