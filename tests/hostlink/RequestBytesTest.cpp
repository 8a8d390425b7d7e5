// What the connector really sends to the host window: every plain request
// with its two values, and every record with its code and payload bytes.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Bytes.h"
#include "Connected.h"
#include "zelmik/Protocol.h"

namespace hostlink_tests {
namespace {

using zelmik::Zelmik;

// Only a number in the shape of a handle; no window is created for it. The rows that pass it check
// that it arrives unchanged, as wParam 0x00012345.
const HWND kSomeWindow = reinterpret_cast<HWND>(0x00012345);

// One call on a connected connector and the single window message it must cause.
struct PlainCase {
  const char* name;
  // The host's answer to the registration. Some requests carry it: with number 7 and Flags 1,
  // SwitchDesktop sends 7 in the high half of wParam and 1 in the low half, 0x00070001.
  LRESULT pluginNumber;
  std::function<void(Zelmik&)> call;
  UINT message;
  // Both values are held as 32 bits, so that a row reads the same whether WPARAM and LPARAM have
  // 32 or 64 bits: -1 is 0xFFFFFFFF in either build.
  std::uint32_t wParam;
  std::uint32_t lParam;
};

// The SwitchDesktop rows pin down how signs are treated. Flags must be cut to 16 bits before they
// join the plugin number: -1 widened to 32 bits would turn the 7 in the high half into 0xFFFF. The
// desktop has lParam to itself and keeps its sign, so -2 becomes 0xFFFFFFFE.
const PlainCase kPlainCases[] = {
    {"SwitchDesktop(3), Flags default", 5, [](Zelmik& z) { z.SwitchDesktop(3); }, zelmik::MSG_SWITCHDESKTOP,
     0x00050000u, 3u},
    {"SwitchDesktop(-2, 1): desktop widened with its sign", 7, [](Zelmik& z) { z.SwitchDesktop(-2, 1); },
     zelmik::MSG_SWITCHDESKTOP, 0x00070001u, 0xFFFFFFFEu},
    {"SwitchDesktop(1, -1): negative low half stays in 16 bits", 7, [](Zelmik& z) { z.SwitchDesktop(1, -1); },
     zelmik::MSG_SWITCHDESKTOP, 0x0007FFFFu, 1u},
    {"SwitchDesktop at the limits", 32767, [](Zelmik& z) { z.SwitchDesktop(-32768, -32768); },
     zelmik::MSG_SWITCHDESKTOP, 0x7FFF8000u, 0xFFFF8000u},
    {"CurrentDesktop", 5, [](Zelmik& z) { z.CurrentDesktop(); }, zelmik::MSG_GETCURRENTDESKTOP, 0u, 0u},
    {"DesktopCount", 5, [](Zelmik& z) { z.DesktopCount(); }, zelmik::MSG_GETDESKTOPCOUNT, 0u, 0u},
    {"SetSwitchingException", 5, [](Zelmik& z) { z.SetSwitchingException(kSomeWindow, 4); },
     zelmik::MSG_SETSWITCHINGEXCEPTION, 0x00012345u, 4u},
    {"SetSwitchingException, negative type", 5, [](Zelmik& z) { z.SetSwitchingException(kSomeWindow, -1); },
     zelmik::MSG_SETSWITCHINGEXCEPTION, 0x00012345u, 0xFFFFFFFFu},
    {"GetSwitchingException", 5, [](Zelmik& z) { z.GetSwitchingException(kSomeWindow); },
     zelmik::MSG_GETSWITCHINGEXCEPTION, 0x00012345u, 0u},
    {"LoadSettings", 9, [](Zelmik& z) { z.LoadSettings(); }, zelmik::MSG_LOADSETTINGS, 9u, 0u},
    {"SaveSettings", 9, [](Zelmik& z) { z.SaveSettings(); }, zelmik::MSG_SAVESETTINGS, 9u, 0u},
    {"Disconnect()", 2, [](Zelmik& z) { z.Disconnect(); }, zelmik::MSG_DISCONNECT, 2u, 0u},
    {"Disconnect(5)", 2, [](Zelmik& z) { z.Disconnect(5); }, zelmik::MSG_DISCONNECT, 2u, 5u},
    {"Disconnect(-1)", 2, [](Zelmik& z) { z.Disconnect(-1); }, zelmik::MSG_DISCONNECT, 2u, 0xFFFFFFFFu},
    {"Portable", 5, [](Zelmik& z) { z.Portable(); }, zelmik::MSG_GETPORTABLE, 0u, 0u},
};

TEST(RequestBytes, PlainRequests) {
  for (const PlainCase& c : kPlainCases) {
    SCOPED_TRACE(c.name);
    // A new connection for each row, because the plugin number is fixed when connecting and the
    // Disconnect rows end the connection.
    Connected s(c.pluginNumber);
    ASSERT_TRUE(s.connected);
    c.call(*s.connector);
    const auto requests = s.host.Requests();
    // The log holds one entry only if Connected leaves out the registration's own two records.
    // ASSERT, since the lines below index the first entry; a failure therefore also ends the
    // remaining rows.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, c.message);
    EXPECT_EQ(static_cast<std::uint32_t>(requests[0].wParam), c.wParam);
    EXPECT_EQ(static_cast<std::uint32_t>(requests[0].lParam), c.lParam);
  }
}

// Like PlainCase, but for requests sent as WM_COPYDATA. None of these payloads holds the plugin
// number, so there is no field for it and one connection serves the whole table.
struct RecordCase {
  const char* name;
  std::function<void(Zelmik&)> call;
  std::uint32_t code;
  // The exact bytes: integers are little-endian and follow each other without padding, so after
  // the one-byte 0x02 the ID -7 starts at offset 1 as F9 FF FF FF.
  Bytes payload;
};

// Text comes last and has no terminator; an empty string adds no bytes. The wallpaper path stays
// UTF-16: "ab" takes four bytes after three integers, 16 in all. The capacity bytes 00 04 00 00
// read as 1024. Where the order on the wire differs from the order of the arguments, as with Force
// and Style, the row's name says so.
const RecordCase kRecordCases[] = {
    {"RegisterIntegerOption(1, Desktop)", [](Zelmik& z) { z.RegisterIntegerOption(1, L"Desktop"); },
     zelmik::CD_REGISTEROPTION, Cat({{0x01}, {0x01, 0x00, 0x00, 0x00}, Ascii("Desktop")})},
    {"RegisterStringOption(-7, Path)", [](Zelmik& z) { z.RegisterStringOption(-7, L"Path"); },
     zelmik::CD_REGISTEROPTION, Cat({{0x02}, {0xF9, 0xFF, 0xFF, 0xFF}, Ascii("Path")})},
    {"SetIntegerOption(1, -1)", [](Zelmik& z) { z.SetIntegerOption(1, -1); }, zelmik::CD_SETOPTION,
     Cat({{0x01}, {0x01, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}})},
    {"SetIntegerOption, unaligned fields", [](Zelmik& z) { z.SetIntegerOption(0x01020304, 0x0A0B0C0D); },
     zelmik::CD_SETOPTION, Cat({{0x01}, {0x04, 0x03, 0x02, 0x01}, {0x0D, 0x0C, 0x0B, 0x0A}})},
    {"SetStringOption(5, empty)", [](Zelmik& z) { z.SetStringOption(5, L""); }, zelmik::CD_SETOPTION,
     Cat({{0x02}, {0x05, 0x00, 0x00, 0x00}})},
    {"SetStringOption(5, abc)", [](Zelmik& z) { z.SetStringOption(5, L"abc"); }, zelmik::CD_SETOPTION,
     Cat({{0x02}, {0x05, 0x00, 0x00, 0x00}, Ascii("abc")})},
    {"RegisterHotkey(9, ab)", [](Zelmik& z) { z.RegisterHotkey(9, L"ab"); }, zelmik::CD_REGISTERHOTKEY,
     Cat({{0x09, 0x00, 0x00, 0x00}, Ascii("ab")})},
    {"InsertMainMenuItem(3, x, 0)", [](Zelmik& z) { z.InsertMainMenuItem(3, L"x", nullptr); },
     zelmik::CD_INSERTMAINMENUITEM, Cat({{0x03, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, Ascii("x")})},
    {"InsertMainMenuItem, icon handle passed through",
     [](Zelmik& z) { z.InsertMainMenuItem(4, L"", reinterpret_cast<HICON>(0x00C0FFEE)); },
     zelmik::CD_INSERTMAINMENUITEM, Cat({{0x04, 0x00, 0x00, 0x00}, {0xEE, 0xFF, 0xC0, 0x00}})},
    {"SetDesktopWallpaper(2, ab, 5, 1): Force before Style", [](Zelmik& z) { z.SetDesktopWallpaper(2, L"ab", 5, 1); },
     zelmik::CD_SETDESKTOPWALLPAPER,
     Cat({{0x02, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00}, {0x05, 0x00, 0x00, 0x00}, {0x61, 0x00, 0x62, 0x00}})},
    {"SetDesktopWallpaper(2, empty, 5): Force default 0", [](Zelmik& z) { z.SetDesktopWallpaper(2, L"", 5); },
     zelmik::CD_SETDESKTOPWALLPAPER,
     Cat({{0x02, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, {0x05, 0x00, 0x00, 0x00}})},
    {"SetDesktopWallpaper keeps UTF-16 that ANSI cannot hold",
     [](Zelmik& z) { z.SetDesktopWallpaper(-1, L"\u65E5\u0416", 0, 0); }, zelmik::CD_SETDESKTOPWALLPAPER,
     Cat({{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0xE5, 0x65, 0x16, 0x04}})},
    {"GetDesktopName(4): capacity at offset 4", [](Zelmik& z) { z.GetDesktopName(4); }, zelmik::CD_GETDESKTOPNAME,
     Cat({{0x04, 0x00, 0x00, 0x00}, {0x00, 0x04, 0x00, 0x00}})},
    {"GetDesktopName(-2)", [](Zelmik& z) { z.GetDesktopName(-2); }, zelmik::CD_GETDESKTOPNAME,
     Cat({{0xFE, 0xFF, 0xFF, 0xFF}, {0x00, 0x04, 0x00, 0x00}})},
    {"LanguageFile: capacity at offset 0", [](Zelmik& z) { z.LanguageFile(); }, zelmik::CD_GETLANGUAGEFILE,
     Cat({{0x00, 0x04, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}})},
};

TEST(RequestBytes, RecordRequests) {
  Connected s;
  ASSERT_TRUE(s.connected);
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    // The connection is shared, so the previous row's record has to go before the count of one can
    // hold.
    s.host.ClearRequests();
    c.call(*s.connector);
    const auto requests = s.host.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(requests[0].wParam, reinterpret_cast<WPARAM>(s.connector->hWnd())) << "the sender is the connector";
    EXPECT_EQ(requests[0].code, c.code);
    EXPECT_EQ(Hex(requests[0].payload), Hex(c.payload));
  }
}

// Builds the host and connector by hand, because here the registration's own records are what is
// examined.
TEST(RequestBytes, ConnectSendsTheNameTwiceAndTheBlockExists) {
  testing_support::FakeHost host;
  // The answer has to be above 0: otherwise Connect returns false and the assertion below stops
  // the test.
  host.SetPluginNumber(5);
  auto connector = Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].code, zelmik::CD_CONNECT);
  EXPECT_EQ(requests[1].code, zelmik::CD_SHAREDMEMORY);
  for (const auto& r : requests) {
    EXPECT_EQ(Hex(r.payload), Hex(Ascii("Resumora")));
    EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(connector->hWnd()));
  }
  EXPECT_TRUE(testing_support::FakeHost::BlockExists(kPluginName));
  connector->Disconnect();
  EXPECT_FALSE(testing_support::FakeHost::BlockExists(kPluginName));
}

// ---- The answers of the plain requests ----------------------------------------

TEST(RequestAnswers, DesktopQueriesNarrowTo16BitsOrThrow) {
  struct Case {
    LRESULT answer;
    bool overflows;
  };
  // Both 16-bit limits and the first value beyond each. Cut to 16 bits, 32768 would come back as
  // -32768 and 40000 as -25536, both of which look like valid answers, hence the exception.
  const Case cases[] = {{3, false},    {0, false},    {-1, false},    {32767, false},    {-32768, false},
                        {32768, true}, {40000, true}, {-32769, true}, {0x7FFFFFFF, true}};
  Connected s;
  ASSERT_TRUE(s.connected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    s.host.SetAnswer([&](const testing_support::Request&) { return c.answer; });
    if (c.overflows) {
      EXPECT_THROW(s.connector->CurrentDesktop(), std::overflow_error);
      EXPECT_THROW(s.connector->DesktopCount(), std::overflow_error);
    } else {
      // Negative answers within the range are handed through as numbers, not treated as failures.
      EXPECT_EQ(s.connector->CurrentDesktop(), c.answer);
      EXPECT_EQ(s.connector->DesktopCount(), c.answer);
    }
    EXPECT_EQ(s.connector->PluginID(), 5) << "an overflow leaves the state alone";
  }
  // The last lambda refers to a row of the table, so it is taken out of the host before the
  // fixture goes.
  s.host.SetAnswer(nullptr);
}

// 2 and -1 would pass a test for non-zero, and 257 (0x101) would pass if only its low byte were
// compared with 1.
TEST(RequestAnswers, PortableOnlyForExactlyOne) {
  Connected s;
  for (auto [answer, expected] :
       {std::pair<LRESULT, bool>{1, true}, {0, false}, {2, false}, {-1, false}, {257, false}}) {
    // The init-capture gives the lambda its own copy; C++17 does not let a lambda capture a
    // structured binding by name.
    s.host.SetAnswer([answer = answer](const testing_support::Request&) { return answer; });
    EXPECT_EQ(s.connector->Portable(), expected) << answer;
  }
  s.host.SetAnswer(nullptr);
}

// The result is an optional, and an answer of 0 must fill it rather than leave it empty.
TEST(RequestAnswers, SwitchingExceptionIsTheWholeAnswerZeroIncluded) {
  Connected s;
  // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit long
  // before the minus sign is applied.
  for (LRESULT answer : {0L, 4L, -5L, 0x7FFFFFFFL, -2147483647L - 1}) {
    s.host.SetAnswer([answer](const testing_support::Request&) { return answer; });
    const auto got = s.connector->GetSwitchingException(kSomeWindow);
    ASSERT_TRUE(got.has_value()) << answer;
    EXPECT_EQ(*got, answer);
  }
  s.host.SetAnswer(nullptr);
}

// The number must fit a signed 16-bit half of wParam, so 40000 is too large although it would fit
// unsigned. Connecting with such a number still succeeds; only SwitchDesktop throws.
TEST(RequestAnswers, SwitchDesktopNeedsAPluginNumberOf16Bits) {
  struct Case {
    LRESULT pluginNumber;
    bool overflows;
  };
  for (const Case& c : {Case{32767, false}, Case{32768, true}, Case{40000, true}, Case{0x7FFFFFFF, true}}) {
    SCOPED_TRACE(c.pluginNumber);
    Connected s(c.pluginNumber);
    ASSERT_TRUE(s.connected);
    if (c.overflows) {
      EXPECT_THROW(s.connector->SwitchDesktop(3), std::overflow_error);
      EXPECT_TRUE(s.host.Requests().empty()) << "nothing is sent before the check";
      // The full number is kept, not a shortened one.
      EXPECT_EQ(s.connector->PluginID(), c.pluginNumber);
    } else {
      s.connector->SwitchDesktop(3);
      EXPECT_EQ(s.host.Requests().size(), 1u);
    }
  }
}

TEST(RequestAnswers, IgnoredAnswersChangeNothing) {
  Connected s;
  // Set once Connected has registered: the same -1 in answer to CD_CONNECT would be a refusal.
  s.host.SetAnswer([](const testing_support::Request&) { return LRESULT{-1}; });
  s.connector->SwitchDesktop(1);
  s.connector->SetSwitchingException(kSomeWindow, 4);
  s.connector->LoadSettings();
  s.connector->SaveSettings();
  s.connector->RegisterIntegerOption(1, L"Desktop");
  s.connector->SetIntegerOption(1, 1);
  s.connector->SetStringOption(2, L"v");
  s.connector->RegisterHotkey(1, L"k");
  s.connector->InsertMainMenuItem(1, L"m", nullptr);
  s.connector->SetDesktopWallpaper(1, L"w", 0);
  // Ten calls, one request each: the -1 causes neither a repeat nor a disconnect.
  EXPECT_EQ(s.host.Requests().size(), 10u);
  EXPECT_EQ(s.connector->PluginID(), 5);
  EXPECT_TRUE(s.connector->HasReplyBlock());
  s.host.SetAnswer(nullptr);
}

}  // namespace
}  // namespace hostlink_tests
