// The text requests write into the caller's buffer: as much as fits with a
// NUL after it, never a byte beyond its size, and the whole length back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CConnected.h"
#include "zelmik/Protocol.h"

namespace capi_tests {
namespace {

using testing_support::FakeHost;
using testing_support::Request;

constexpr int kGuard = 16;  // units after the buffer, which must stay as they were

template <class Char>
using TextCall = std::function<int(zelmik_connector*, Char* buffer, int size)>;

template <class Char>
struct TextFunction {
  const char* name;
  TextCall<Char> call;
};

const TextFunction<wchar_t> kWideFunctions[] = {
    {"get_desktop_name_w",
     [](zelmik_connector* c, wchar_t* b, int n) { return zelmik_get_desktop_name_w(c, 2, b, n); }},
    {"language_file_w", [](zelmik_connector* c, wchar_t* b, int n) { return zelmik_language_file_w(c, b, n); }},
};
const TextFunction<char> kAnsiFunctions[] = {
    {"get_desktop_name_a", [](zelmik_connector* c, char* b, int n) { return zelmik_get_desktop_name_a(c, 2, b, n); }},
    {"language_file_a", [](zelmik_connector* c, char* b, int n) { return zelmik_language_file_a(c, b, n); }},
};

// The host answers every text request with `text`, as a real host does.
void AnswerText(FakeHost& host, const std::string& text) {
  host.SetAnswer([text](const Request& r) -> LRESULT {
    if (r.message != WM_COPYDATA) return 0;
    if (r.code != zelmik::CD_GETDESKTOPNAME && r.code != zelmik::CD_GETLANGUAGEFILE) return 0;
    return FakeHost::WriteReply(kPluginName, text);
  });
}

// One call with a buffer of `size` units (none for -1: a null buffer) and
// guard units after it; returns what landed in the buffer.
template <class Char>
std::basic_string<Char> CallWithGuard(const TextCall<Char>& call, zelmik_connector* connector, int size,
                                      int expectedResult) {
  const Char guard = static_cast<Char>(0x5A);
  std::vector<Char> memory(static_cast<std::size_t>(size > 0 ? size : 0) + kGuard, guard);
  EXPECT_EQ(call(connector, size < 0 ? nullptr : memory.data(), size < 0 ? 8 : size), expectedResult);
  for (std::size_t i = static_cast<std::size_t>(size > 0 ? size : 0); i < memory.size(); ++i) {
    EXPECT_EQ(memory[i], guard) << "unit " << i << " beyond the buffer of " << size << " was written";
  }
  if (size <= 0) return {};
  const auto end = std::find(memory.begin(), memory.begin() + size, Char{});
  EXPECT_NE(end, memory.begin() + size) << "no NUL within the buffer of " << size;
  return std::basic_string<Char>(memory.begin(), end);
}

struct SizeCase {
  const char* name;
  int size;
  std::string written;  // what the buffer holds afterwards
};

template <class Char>
void CheckSizes(const TextFunction<Char>& function) {
  SCOPED_TRACE(function.name);
  CConnected s;
  ASSERT_TRUE(s.connected);
  AnswerText(s.host, "Desk");
  const SizeCase cases[] = {
      {"null buffer", -1, ""},    {"size 0", 0, ""},    {"size 1", 1, ""},     {"short by two", 3, "De"},
      {"short by one", 4, "Des"}, {"exact", 5, "Desk"}, {"larger", 9, "Desk"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::basic_string<Char> written = CallWithGuard<Char>(function.call, s.connector, c.size, 4);
    EXPECT_EQ(written, std::basic_string<Char>(c.written.begin(), c.written.end()));
  }
  // The most a host can answer fits ZELMIK_TEXT_SIZE: the whole block.
  AnswerText(s.host, std::string(1023, 'q'));
  EXPECT_EQ(CallWithGuard<Char>(function.call, s.connector, ZELMIK_TEXT_SIZE, 1023).size(), 1023u);
  s.host.SetAnswer([](const Request&) -> LRESULT {
    FakeHost::WriteBlock(kPluginName, std::vector<std::uint8_t>(1024, 'r'));
    return 0x7FFFFFFF;
  });
  EXPECT_EQ(CallWithGuard<Char>(function.call, s.connector, ZELMIK_TEXT_SIZE, 1024).size(), 1024u);
  // The text ends at its first NUL.
  s.host.SetAnswer([](const Request&) -> LRESULT {
    FakeHost::WriteBlock(kPluginName, {'a', 0, 'b', 0});
    return 4;
  });
  EXPECT_EQ(CallWithGuard<Char>(function.call, s.connector, 9, 1), std::basic_string<Char>(1, Char{'a'}));
  // Not connected: the empty string, and a length of 0.
  zelmik_disconnect(s.connector, 0);
  EXPECT_EQ(CallWithGuard<Char>(function.call, s.connector, 9, 0), std::basic_string<Char>());
  // A null handle fails: -1, and the empty string.
  EXPECT_EQ(CallWithGuard<Char>(function.call, nullptr, 9, -1), std::basic_string<Char>());
}

TEST(CText, BufferSizes) {
  for (const auto& function : kWideFunctions) CheckSizes(function);
  for (const auto& function : kAnsiFunctions) CheckSizes(function);
}

// The two forms of a text that is not ASCII: the host's ANSI bytes come back
// unchanged in the _a form, converted in the _w form.
TEST(CText, BothFormsOfOneAnswer) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs code page 1252, not " << GetACP();
  CConnected s;
  ASSERT_TRUE(s.connected);
  AnswerText(s.host, "Gr\xFC\xDF");
  wchar_t wide[8];
  char ansi[8];
  EXPECT_EQ(zelmik_get_desktop_name_w(s.connector, 1, wide, 8), 4);
  EXPECT_EQ(std::wstring(wide), L"Gr\u00FC\u00DF");
  EXPECT_EQ(zelmik_get_desktop_name_a(s.connector, 1, ansi, 8), 4);
  EXPECT_EQ(std::string(ansi), "Gr\xFC\xDF");
}

}  // namespace
}  // namespace capi_tests
