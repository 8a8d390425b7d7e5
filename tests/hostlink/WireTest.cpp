// The wire format as pure functions: every record builder against the bytes
// of its layout, and the host-to-plugin parsers.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Bytes.h"
#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"
#include "zelmik/Wire.h"

namespace hostlink_tests {
namespace {

namespace wire = zelmik::wire;

// The builder is stored as a callable, so each record is made inside the test loop and not while
// the static table is initialised. The expected bytes are spelled out by hand from the layout,
// independent of the builders.
struct RecordCase {
  const char* name;
  std::function<wire::Bytes()> build;
  Bytes expected;
};

// Integers are little-endian and follow each other without padding, so an ID after the one-byte
// type sits at offset 1. Text comes last with no length field: the size of the record tells where
// it ends, and an empty name leaves just the 5 bytes of type and ID. Plugin records carry no
// terminator; the host's string option value does. Example: desktop -70000 is 0xFFFEEE90, written
// 90 EE FE FF, which a 16-bit field could not hold; the capacity 1024 is 0x400, written 00 04 00
// 00.
const RecordCase kRecordCases[] = {
    {"connect name", [] { return wire::NameRecord("Resumora"); }, Ascii("Resumora")},
    {"register integer option (ID at odd offset 1)",
     [] { return wire::RegisterOptionRecord(zelmik::OPT_INTEGER, 1, "Desktop"); },
     Cat({{0x01}, {0x01, 0x00, 0x00, 0x00}, Ascii("Desktop")})},
    {"register string option, negative ID", [] { return wire::RegisterOptionRecord(zelmik::OPT_STRING, -2, "Path"); },
     Cat({{0x02}, {0xFE, 0xFF, 0xFF, 0xFF}, Ascii("Path")})},
    {"register option, empty name",
     [] { return wire::RegisterOptionRecord(zelmik::OPT_INTEGER, 0x01020304, ""); },
     {0x01, 0x04, 0x03, 0x02, 0x01}},
    {"set integer option -1", [] { return wire::SetIntegerOptionRecord(1, -1); },
     Cat({{0x01}, {0x01, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}})},
    {"set integer option, both fields unaligned", [] { return wire::SetIntegerOptionRecord(0x11223344, 0x55667788); },
     Cat({{0x01}, {0x44, 0x33, 0x22, 0x11}, {0x88, 0x77, 0x66, 0x55}})},
    {"set string option, empty value", [] { return wire::SetStringOptionRecord(5, ""); },
     Cat({{0x02}, {0x05, 0x00, 0x00, 0x00}})},
    {"set string option", [] { return wire::SetStringOptionRecord(5, "xy"); },
     Cat({{0x02}, {0x05, 0x00, 0x00, 0x00}, Ascii("xy")})},
    {"register hotkey", [] { return wire::RegisterHotkeyRecord(9, "ab"); },
     Cat({{0x09, 0x00, 0x00, 0x00}, Ascii("ab")})},
    {"insert main menu item", [] { return wire::InsertMainMenuItemRecord(3, 0, "x"); },
     Cat({{0x03, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, Ascii("x")})},
    {"insert main menu item, icon passed through", [] { return wire::InsertMainMenuItemRecord(-1, 0xCAFEBABEu, ""); },
     Cat({{0xFF, 0xFF, 0xFF, 0xFF}, {0xBE, 0xBA, 0xFE, 0xCA}})},
    {"wallpaper: Force before Style", [] { return wire::SetDesktopWallpaperRecord(2, u"ab", 5, 1); },
     Cat({{0x02, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00}, {0x05, 0x00, 0x00, 0x00}, {0x61, 0x00, 0x62, 0x00}})},
    {"wallpaper: empty path", [] { return wire::SetDesktopWallpaperRecord(2, u"", 5, 0); },
     Cat({{0x02, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, {0x05, 0x00, 0x00, 0x00}})},
    {"wallpaper: UTF-16 units stay UTF-16", [] { return wire::SetDesktopWallpaperRecord(-1, u"\u00E9\u65E5", 0, -3); },
     Cat({{0xFF, 0xFF, 0xFF, 0xFF}, {0xFD, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00}, {0xE9, 0x00, 0xE5, 0x65}})},
    {"desktop name: capacity at offset 4", [] { return wire::GetDesktopNameRecord(4); },
     Cat({{0x04, 0x00, 0x00, 0x00}, {0x00, 0x04, 0x00, 0x00}})},
    {"desktop name: 32-bit desktop", [] { return wire::GetDesktopNameRecord(-70000); },
     Cat({{0x90, 0xEE, 0xFE, 0xFF}, {0x00, 0x04, 0x00, 0x00}})},
    {"language file: capacity at offset 0", [] { return wire::GetLanguageFileRecord(); },
     Cat({{0x00, 0x04, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}})},
    {"host: integer option value", [] { return wire::IntegerOptionValueRecord(1, -1); },
     Cat({{0x01}, {0x01, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}})},
    {"host: string option value gets its terminating byte", [] { return wire::StringOptionValueRecord(7, "ab"); },
     Cat({{0x02}, {0x07, 0x00, 0x00, 0x00}, Ascii("ab"), {0x00}})},
};

// The expectation is non-fatal, so one wrong record does not hide the rows after it, and the
// streamed name tells which row failed.
TEST(Wire, EveryRecordHasTheBytesOfItsLayout) {
  for (const RecordCase& c : kRecordCases) {
    const Bytes got = c.build();
    EXPECT_EQ(Hex(got), Hex(c.expected)) << c.name;
  }
}

// The low half must lose its sign extension before the halves are joined. With lo = -1 and hi = 0,
// a plain OR of the widened values would give 0xFFFFFFFF and wipe out the high half; the right
// answer is 0x0000FFFF. Likewise -2 and -3 become 0xFFFE and 0xFFFD, joined as 0xFFFDFFFE.
TEST(Wire, MakeLongPutsLowAndHighHalvesWhole) {
  struct Case {
    std::int16_t lo, hi;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 5, 0x00050000u},   {1, 7, 0x00070001u},          {-1, 0, 0x0000FFFFu},         {0, -1, 0xFFFF0000u},
      {-2, -3, 0xFFFDFFFEu}, {32767, -32768, 0x80007FFFu}, {-32768, 32767, 0x7FFF8000u},
  };
  // The cast compares bit patterns, so a packed value with bit 31 set matches its unsigned
  // literal.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(wire::MakeLong(c.lo, c.hi)), c.expected) << c.lo << ", " << c.hi;
}

// 0xFFFD must come back as 65533 and not as -3: range checks on a half depend on seeing it
// unsigned. The last two lines check that neither half leaks into the other.
TEST(Wire, WordsAreUnsignedHalves) {
  EXPECT_EQ(wire::LoWord(0xFFFEFFFDu), 0xFFFDu);
  EXPECT_EQ(wire::HiWord(0xFFFEFFFDu), 0xFFFEu);
  EXPECT_EQ(wire::LoWord(0x00010000u), 0u);
  EXPECT_EQ(wire::HiWord(0x0000FFFFu), 0u);
}

// Values outside the range throw instead of wrapping: 40000 would otherwise turn into -25536 and
// 65535 into -1, both plausible desktop numbers. The lists hold both limits and their nearest
// neighbours outside.
TEST(Wire, NarrowingKeepsInt16RangeAndRejectsTheRest) {
  for (std::int64_t fits : {-32768LL, -1LL, 0LL, 32767LL}) EXPECT_EQ(wire::NarrowToInt16(fits), fits);
  for (std::int64_t out : {-32769LL, 32768LL, 40000LL, 65535LL, 2147483647LL, -2147483648LL})
    EXPECT_THROW(wire::NarrowToInt16(out), std::overflow_error) << out;
}

TEST(Wire, SwitchHalvesAreCheckedOneByOne) {
  // lParam: from | to << 16; wParam: flags | trigger << 16.
  const auto args = wire::DecodeSwitch(0x00010003u, 0x00040002u);
  // Here wParam 0x00010003 splits into flags 3 and trigger 1, and lParam 0x00040002 into from 2
  // and to 4. Four different values make any swapped pair of fields show.
  EXPECT_EQ(args.FromDesktop, 2);
  EXPECT_EQ(args.ToDesktop, 4);
  EXPECT_EQ(args.Flags, 3);
  EXPECT_EQ(args.Trigger, 1);
  // 0x7FFF is the largest value a half may carry, so this call must still pass with all four at
  // the limit.
  const auto top = wire::DecodeSwitch(0x7FFF7FFFu, 0x7FFF7FFFu);
  EXPECT_EQ(top.FromDesktop, 32767);
  EXPECT_EQ(top.Trigger, 32767);
  // The first four pairs put 0x8000 into one half each: from, to, flags, trigger. Read as an
  // unsigned word that is 32768, one above the limit, so it throws and does not become -32768. A
  // decoder that skips the check on one field fails on its own row.
  for (auto [w, l] : {std::pair{0u, 0x8000u},
                      {0u, 0x80000000u},
                      {0x8000u, 0u},
                      {0x80000000u, 0u},
                      {0u, 0xFFFFu},
                      {0xFFFF0000u, 0u},
                      {0xFFFFFFFFu, 0xFFFFFFFFu}})
    EXPECT_THROW(wire::DecodeSwitch(w, l), std::overflow_error) << std::hex << w << " " << l;
}

// How a 64-bit plugin meets a 32-bit host's window handle: zero-extended in a
// wParam, while its own copy may be sign-extended.
TEST(Wire, HandlesAreTheSameWindowOnTheirLow32Bits) {
  struct Case {
    const char* name;
    std::uint64_t a, b;
    bool same;
  };
  // Only bits 0 to 31 decide. The rows differ above them, where the answer stays true, or within
  // them, down to the top bit, where it becomes false.
  const Case cases[] = {
      {"equal", 0x0001'0A2C, 0x0001'0A2C, true},
      {"zero- and sign-extended, bit 31 set", 0x8001'0A2C, 0xFFFF'FFFF'8001'0A2C, true},
      {"high bits of no meaning", 0x0000'0001'0001'0A2C, 0x0001'0A2C, true},
      {"another window, low half", 0x0001'0A2C, 0x0001'0A2E, false},
      {"another window, bit 31", 0x8001'0A2C, 0x0001'0A2C, false},
      {"null against a window", 0, 0x0001'0A2C, false},
  };
  // Both orders are tried because either side may be the widened one.
  for (const Case& c : cases) {
    EXPECT_EQ(wire::SameHandleOnWire(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(wire::SameHandleOnWire(c.b, c.a), c.same) << c.name << ", reversed";
  }
  // The wire form is the low half zero-extended, so the sign-extended copy loses its upper ones.
  EXPECT_EQ(wire::HandleOnWire(0xFFFF'FFFF'8001'0A2C), 0x8001'0A2Cu);
}

// A record is a type byte, a 4-byte ID and then the value. An integer needs all 9 bytes and
// ignores extra ones; a string takes the rest less its last byte. Anything rejected as Kind::None
// must leave the other fields zero or empty: the 8-byte integer record has a readable ID of 2, yet
// 0 is expected.
TEST(Wire, OptionValueRecords) {
  using Kind = wire::OptionValue::Kind;
  struct Case {
    const char* name;
    Bytes record;
    Kind kind;
    std::int32_t id;
    std::int32_t value;
    Bytes text;
  };
  const Case cases[] = {
      {"integer -1", Cat({{1}, {1, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}}), Kind::Integer, 1, -1, {}},
      {"integer with trailing bytes", Cat({{1}, {2, 0, 0, 0}, {7, 0, 0, 0}, {9}}), Kind::Integer, 2, 7, {}},
      {"integer too short", Cat({{1}, {2, 0, 0, 0}, {7, 0, 0}}), Kind::None, 0, 0, {}},
      {"string abc", Cat({{2}, {5, 0, 0, 0}, Ascii("abc"), {0}}), Kind::String, 5, 0, Ascii("abc")},
      {"string: the last byte goes whatever it is", Cat({{2}, {5, 0, 0, 0}, Ascii("abcd")}), Kind::String, 5, 0,
       Ascii("abc")},
      {"string empty", Cat({{2}, {5, 0, 0, 0}, {0}}), Kind::String, 5, 0, {}},
      {"string keeps inner NULs", Cat({{2}, {5, 0, 0, 0}, {'a', 0, 'b', 0}}), Kind::String, 5, 0, {'a', 0, 'b'}},
      {"type 3", Cat({{3}, {1, 0, 0, 0}, {1, 0, 0, 0}}), Kind::None, 0, 0, {}},
      {"type 0", Cat({{0}, {1, 0, 0, 0}, {1, 0, 0, 0}}), Kind::None, 0, 0, {}},
      {"under 5 bytes", {1, 1, 0, 0}, Kind::None, 0, 0, {}},
      {"empty", {}, Kind::None, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const wire::OptionValue v = wire::ParseOptionValue(c.record);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.id, c.id) << c.name;
    EXPECT_EQ(v.value, c.value) << c.name;
    EXPECT_EQ(Hex(Bytes(v.text.begin(), v.text.end())), Hex(c.text)) << c.name;
  }
  // A string record of exactly 5 bytes has a valid type and ID but no last byte to drop. That
  // throws, unlike the shorter records above, which give Kind::None.
  EXPECT_THROW(wire::ParseOptionValue(Cat({{2}, {5, 0, 0, 0}})), std::invalid_argument);
}

// The count n includes the terminator, so the result is n - 1 held between 0 and the available
// bytes: 1024 gives 1023, while 1025 gives the whole 1024. Counts of zero or less give 0, and the
// smallest int32 must not be decremented as an int32, since that overflows.
TEST(Wire, TextAnswerLengthDropsTheTerminatorAndStaysInTheBlock) {
  struct Case {
    std::int32_t n;
    std::size_t available;
    std::size_t expected;
  };
  const Case cases[] = {
      {4, 1024, 3},
      {1, 1024, 0},
      {0, 1024, 0},
      {-3, 1024, 0},
      {-2147483647 - 1, 1024, 0},
      {1024, 1024, 1023},
      {1025, 1024, 1024},
      {2147483647, 1024, 1024},
      {500, 100, 100},
      {5, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wire::TextAnswerLength(c.n, c.available), c.expected) << c.n;
}

TEST(Wire, HostSideParsersReadThePluginsRecords) {
  // The builder takes style before force while the record holds force first; the unequal 5 and 1
  // reveal a parser that reads them in the wrong order.
  const auto wallpaper = wire::ParseSetDesktopWallpaper(wire::SetDesktopWallpaperRecord(2, u"ab", 5, 1));
  ASSERT_TRUE(wallpaper);
  EXPECT_EQ(wallpaper->desktop, 2);
  EXPECT_EQ(wallpaper->force, 1);
  EXPECT_EQ(wallpaper->style, 5);
  EXPECT_EQ(wallpaper->wallpaper, u"ab");
  const auto name = wire::ParseGetDesktopName(wire::GetDesktopNameRecord(-2));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->desktop, -2);
  EXPECT_EQ(name->capacity, 1024);
  EXPECT_EQ(wire::ParseGetLanguageFileCapacity(wire::GetLanguageFileRecord()), 1024);
  // This record is a temporary that ends with the statement, so only the type and ID are checked
  // afterwards, not the name.
  const auto option = wire::ParseOptionRecord(wire::RegisterOptionRecord(zelmik::OPT_STRING, 3, "n"));
  ASSERT_TRUE(option);
  EXPECT_EQ(option->type, zelmik::OPT_STRING);
  EXPECT_EQ(option->id, 3);
  // The parsers give views into the payload: keep it alive.
  const Bytes menuRecord = wire::InsertMainMenuItemRecord(3, 9, "x");
  const auto menu = wire::ParseInsertMainMenuItem(menuRecord);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->hIcon, 9u);
  EXPECT_EQ(menu->name, "x");
  const Bytes hotkeyRecord = wire::RegisterHotkeyRecord(9, "ab");
  const auto hotkey = wire::ParseRegisterHotkey(hotkeyRecord);
  ASSERT_TRUE(hotkey);
  EXPECT_EQ(hotkey->text, "ab");
  // Neither size holds even one 4-byte integer, so each parser must give an empty result before
  // reading a field.
  for (std::size_t short_size : {0u, 3u}) {
    const Bytes tooShort(short_size, 0);
    EXPECT_FALSE(wire::ParseRegisterHotkey(tooShort));
    EXPECT_FALSE(wire::ParseOptionRecord(tooShort));
    EXPECT_FALSE(wire::ParseGetDesktopName(tooShort));
  }
  // One byte less than the fixed part: three integers take 12 bytes here, and the menu item's two
  // take 8.
  EXPECT_FALSE(wire::ParseSetDesktopWallpaper(Bytes(11, 0)));
  EXPECT_FALSE(wire::ParseInsertMainMenuItem(Bytes(7, 0)));
}

}  // namespace
}  // namespace hostlink_tests
