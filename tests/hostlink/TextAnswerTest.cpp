// Text answers read through the real named mapping that the host writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Bytes.h"
#include "Connected.h"
#include "zelmik/Protocol.h"

namespace hostlink_tests {
namespace {

using testing_support::FakeHost;
using testing_support::Request;
using zelmik::Zelmik;

struct TextCase {
  const char* name;
  Bytes written;  // what the host puts at the start of the block
  LRESULT n;      // and the count it answers
  std::wstring expected;
};

const TextCase kTextCases[] = {
    {"n = 4 over abc NUL", Cat({Ascii("abc"), {0}}), 4, L"abc"},
    {"the last byte goes whatever it is", Ascii("abcd"), 4, L"abc"},
    {"n = 1", {0}, 1, L""},
    {"n = 0", Ascii("abc"), 0, L""},
    {"n negative", Ascii("abc"), -3, L""},
    {"inner NULs are text", {'a', 0, 'b', 0}, 4, std::wstring(L"a\0b", 3)},
    {"n = 1024 fills the block but its last byte", Bytes(1024, 'q'), 1024, std::wstring(1023, L'q')},
    {"n = 1025: no byte beyond the block", Bytes(1024, 'r'), 1025, std::wstring(1024, L'r')},
    {"n far beyond the block", Bytes(1024, 's'), 0x7FFFFFFF, std::wstring(1024, L's')},
};

using TextRequest = std::function<std::wstring(Zelmik&)>;
const std::pair<const char*, TextRequest> kTextRequests[] = {
    {"GetDesktopName", [](Zelmik& z) { return z.GetDesktopName(1); }},
    {"LanguageFile", [](Zelmik& z) { return z.LanguageFile(); }},
};

TEST(TextAnswers, ReadFromTheReplyBlock) {
  Connected s;
  ASSERT_TRUE(s.connected);
  for (const auto& [requestName, request] : kTextRequests) {
    for (const TextCase& c : kTextCases) {
      SCOPED_TRACE(std::string(requestName) + ": " + c.name);
      s.host.SetAnswer([&](const Request&) {
        EXPECT_TRUE(FakeHost::WriteBlock(kPluginName, c.written));
        return c.n;
      });
      EXPECT_EQ(Escape(request(*s.connector)), Escape(c.expected));
    }
  }
  s.host.SetAnswer(nullptr);
}

TEST(TextAnswers, ThePluginNeverClearsTheBlock) {
  Connected s;
  s.host.SetAnswer([](const Request&) { return FakeHost::WriteReply(kPluginName, "abcdef"); });
  EXPECT_EQ(s.connector->GetDesktopName(1), L"abcdef");
  s.host.SetAnswer([](const Request&) { return LRESULT{3}; });  // answers without writing
  EXPECT_EQ(s.connector->LanguageFile(), L"ab");
  EXPECT_EQ(s.connector->GetDesktopName(2), L"ab");
  s.host.SetAnswer(nullptr);
}

TEST(TextAnswers, AnExistingSmallerMappingOfTheNameIsUsedAndNotOverrun) {
  // Someone else made the name first, with 100 bytes. The system maps whole
  // pages, so the view is still at least a page: a count far beyond the
  // protocol's 1024 bytes must stop at 1024 all the same.
  HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, kPluginName);
  ASSERT_NE(other, nullptr);
  Connected s;
  ASSERT_TRUE(s.connected);
  ASSERT_TRUE(s.connector->HasReplyBlock());
  s.host.SetAnswer([](const Request&) { return FakeHost::WriteReply(kPluginName, "hi"); });
  EXPECT_EQ(s.connector->GetDesktopName(1), L"hi");
  s.host.SetAnswer([](const Request&) { return LRESULT{1 << 20}; });
  EXPECT_LE(s.connector->GetDesktopName(1).size(), zelmik::REPLY_BLOCK_SIZE);
  s.host.SetAnswer(nullptr);
  s.connector.reset();
  EXPECT_TRUE(FakeHost::BlockExists(kPluginName)) << "the other owner's mapping stays";
  CloseHandle(other);
}

TEST(TextAnswers, AnExistingMappingOfTheNameWithoutCommittedPagesIsNeverRead) {
  // Someone else made the name first with SEC_RESERVE: the view maps, but
  // its pages hold no memory until committed, and reading one faults.
  HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 4096, kPluginName);
  ASSERT_NE(other, nullptr);
  Connected s;
  ASSERT_TRUE(s.connected);
  s.host.SetAnswer([](const Request&) { return LRESULT{4}; });  // answers without writing
  EXPECT_EQ(s.connector->GetDesktopName(1), L"");
  EXPECT_EQ(s.connector->LanguageFile(), L"");
  s.host.SetAnswer(nullptr);
  s.connector.reset();
  CloseHandle(other);
}

}  // namespace
}  // namespace hostlink_tests
