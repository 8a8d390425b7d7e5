// Text in the system ANSI code page, both ways. The suite runs once under the
// usual single-byte code page and once under code page 932 (Japanese, multi-
// byte), where the host's text converts to fewer characters than it has
// bytes: the value must then hold the text and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Bytes.h"
#include "Connected.h"
#include "zelmik/AnsiText.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::Request;

TEST(CodePage, IsTheOneThisRunExpects) {
  const char* expected = std::getenv("HOSTLINK_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "ANSI code page " << GetACP();
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

struct TextCase {
  const char* name;
  Bytes text;  // as the host holds it, without the terminating byte
  std::wstring expected;
};

// A text answer and a string option value carrying `c.text`, both must come
// out as exactly `c.expected`.
void CheckBothWays(const TextCase& c) {
  SCOPED_TRACE(c.name);
  Connected s;
  ASSERT_TRUE(s.connected);
  s.host.SetAnswer([&](const Request&) {
    FakeHost::WriteBlock(kPluginName, Cat({c.text, {0}}));
    return static_cast<LRESULT>(c.text.size() + 1);
  });
  EXPECT_EQ(Escape(s.connector->GetDesktopName(1)), Escape(c.expected)) << "text answer";
  s.host.SetAnswer(nullptr);
  testing_support::SendRecord(s.connector->hWnd(), s.host.Window(), zelmik::CD_OPTIONVALUE,
                              Cat({{zelmik::OPT_STRING}, {1, 0, 0, 0}, c.text, {0}}));
  EXPECT_EQ(s.events.log, (std::vector<std::string>{"StringOptionValue 1 \"" + Escape(c.expected) + "\""}))
      << "string option value";
}

TEST(CodePage, MultiByteTextHoldsTheTextAndNothingElse) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932, this is " << GetACP();
  const TextCase cases[] = {
      {"two double-byte characters", {0x93, 0xFA, 0x96, 0x7B}, L"\u65E5\u672C"},
      {"mixed", {0x61, 0x93, 0xFA, 0x62}, L"a\u65E5b"},
      {"half-width katakana, one byte", {0xB1}, L"\uFF71"},
      {"empty", {}, L""},
  };
  for (const TextCase& c : cases) CheckBothWays(c);
}

TEST(CodePage, MultiByteTerminatorIsDroppedBeforeConversion) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932, this is " << GetACP();
  // The host's last byte is a lead byte here: it goes first, and so cannot
  // pair with the text before it.
  Connected s;
  s.host.SetAnswer([](const Request&) {
    FakeHost::WriteBlock(kPluginName, {0x93, 0xFA, 0x61, 0x93});
    return LRESULT{4};
  });
  EXPECT_EQ(Escape(s.connector->LanguageFile()), Escape(L"\u65E5a"));
  s.host.SetAnswer(nullptr);
}

TEST(CodePage, MultiByteRequestsAndTheBlocksName) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932, this is " << GetACP();
  FakeHost host;
  auto connector = zelmik::Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"\u65E5\u672C"));
  const std::string ansiName = "\x93\xFA\x96\x7B";
  auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Hex(requests[0].payload), Hex({0x93, 0xFA, 0x96, 0x7B}));
  EXPECT_EQ(Hex(requests[1].payload), Hex({0x93, 0xFA, 0x96, 0x7B}));
  EXPECT_TRUE(FakeHost::BlockExists(ansiName)) << "the block is named in ANSI";
  host.SetAnswer([&](const Request&) { return FakeHost::WriteReply(ansiName, "\x96\x7B"); });
  EXPECT_EQ(connector->GetDesktopName(1), L"\u672C");
  host.SetAnswer(nullptr);

  host.ClearRequests();
  connector->SetStringOption(5, L"\u65E5\u672C");
  connector->RegisterIntegerOption(1, L"\uFF71");
  requests = host.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Hex(requests[0].payload), Hex(Cat({{2}, {5, 0, 0, 0}, {0x93, 0xFA, 0x96, 0x7B}})));
  EXPECT_EQ(Hex(requests[1].payload), Hex(Cat({{1}, {1, 0, 0, 0}, {0xB1}})));
}

TEST(CodePage, SingleByteText) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs code page 1252, this is " << GetACP();
  const TextCase cases[] = {
      {"accented", {'c', 'a', 'f', 0xE9}, L"caf\u00E9"},
      {"euro sign", {0x80}, L"\u20AC"},
  };
  for (const TextCase& c : cases) CheckBothWays(c);

  Connected s;
  s.connector->SetStringOption(5, L"\u00E9\u65E5");
  const auto requests = s.host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Hex(requests[0].payload), Hex(Cat({{2}, {5, 0, 0, 0}, {0xE9, '?'}})))
      << "what the code page cannot hold becomes the system's default character";
}

TEST(CodePage, ConversionTakesExactlyTheBytesGiven) {
  const Bytes withNuls = {'a', 0, 0};
  EXPECT_EQ(zelmik::AnsiToWide(withNuls), std::wstring(L"a\0\0", 3));
  EXPECT_EQ(zelmik::AnsiToWide({}), L"");
  EXPECT_EQ(zelmik::WideToAnsi(L""), "");
  EXPECT_EQ(zelmik::WideToAnsi(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace hostlink_tests
