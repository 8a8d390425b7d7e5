/*
 * Checks the simulator's script language from its parts upwards: matching a line against a
 * pattern, reading an integer, then ParseCommand, which turns one script line into a verb with its
 * arguments, named values, pattern and time limit. A line with nothing to run gives an empty
 * result, while a malformed one throws std::invalid_argument, and the tests keep the two apart.
 * The last test walks CommandTable, so a command added there is tried without a case of its own.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Script.h"

namespace hostsim {
namespace {

// A pattern must match from the start of the line but may stop before its end, which is why the
// empty pattern matches anything. A star stands for any run of characters, even none: in "a*b*c"
// against "a-b-b-c" the two stars can take "-" and "-b-".
TEST(MatchesPattern, PrefixesAndStars) {
  struct Case {
    const char* pattern;
    const char* line;
    bool matches;
  } cases[] = {
      {"", "anything", true},
      {"MSG_LOADSETTINGS", "MSG_LOADSETTINGS plugin=1", true},
      {"MSG_LOADSETTINGS plugin=2", "MSG_LOADSETTINGS plugin=1", false},
      {"MSG_SETSWITCHINGEXCEPTION hwnd=* type=4 title=\"Resumora\"",
       "MSG_SETSWITCHINGEXCEPTION hwnd=0x00010042 type=4 title=\"Resumora\" owner=plugin:1 visible=0", true},
      {"MSG_SETSWITCHINGEXCEPTION hwnd=* type=4 title=\"Resumora\"",
       "MSG_SETSWITCHINGEXCEPTION hwnd=0x00010042 type=3 title=\"Resumora\"", false},
      {"a*b*c", "a-b-b-c", true},
      {"a*c", "abbb", false},
      {"*", "", true},
      {"x", "", false},
      {"> NTF_LOAD", "NTF_LOAD plugin=1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.line), c.matches) << c.pattern << " / " << c.line;
}

// Decimal numbers must fit a signed 32-bit integer, but hexadecimal ones may use all 32 bits as
// unsigned: 0xFFFFFFFF gives 4294967295, while the smaller 2147483648 is refused. The result is 64
// bits wide to hold both ranges.
TEST(ParseInteger, DecimalHexAndLimits) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"-5", -5},
      {"0x10", 16},
      {"0xFFFFFFFF", 0xFFFFFFFFll},
      {"2147483647", 0x7FFFFFFF},
      {"2147483648", std::nullopt},
      {"-2147483648", -2147483648ll},
      {"-2147483649", std::nullopt},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"0x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

// A number as the last word after a pattern is the time limit. Quotes keep such a number in the
// pattern: in "< NTF_SHUTDOWN plugin=1 -> 0" the final 0 is text to match.
TEST(ParseCommand, PatternsAndTimeLimits) {
  struct Case {
    const char* line;
    const char* pattern;
    // Empty when the line gives no limit, which is not the same as a limit of 0.
    std::optional<std::uint32_t> timeout;
  } cases[] = {
      {"expect MSG_LOADSETTINGS plugin=1", "MSG_LOADSETTINGS plugin=1", std::nullopt},
      {"expect MSG_LOADSETTINGS plugin=1 2000", "MSG_LOADSETTINGS plugin=1", 2000},
      {"wait-for CD_REGISTEROPTION plugin=1 type=integer id=1 name=\"Desktop\"",
       "CD_REGISTEROPTION plugin=1 type=integer id=1 name=\"Desktop\"", std::nullopt},
      {"expect-none \"\" 500", "", 500},
      {"expect \"< NTF_SHUTDOWN plugin=1 -> 0\"", "< NTF_SHUTDOWN plugin=1 -> 0", std::nullopt},
      {"expect \"say \\\"hi\\\"\" 7", "say \"hi\"", 7},
      {"wait-for 1000", "1000", std::nullopt},  // a lone number is the pattern
  };
  for (const auto& c : cases) {
    auto command = ParseCommand(c.line, 1);
    ASSERT_TRUE(command) << c.line;
    EXPECT_EQ(command->pattern, c.pattern) << c.line;
    EXPECT_EQ(command->timeoutMs, c.timeout) << c.line;
  }
}

// Named values such as plugin= and hwnd= go to fields of their own and leave no trace in args.
TEST(ParseCommand, ArgumentsAndNamedValues) {
  auto unlock = ParseCommand("  unlock plugin=2 hwnd=0x10042", 3);
  ASSERT_TRUE(unlock);
  EXPECT_EQ(unlock->verb, "unlock");
  EXPECT_EQ(unlock->plugin, 2);
  EXPECT_EQ(unlock->hwnd, 0x10042u);
  EXPECT_TRUE(unlock->args.empty());
  EXPECT_EQ(unlock->line, 3);

  // The words after start belong to the program it runs, so plugin=9 stays an argument here.
  // Within quotes a backslash escapes only a quote or another backslash, so the single ones in a
  // Windows path survive.
  auto start = ParseCommand("start \"C:\\Program Files\\P.exe\" plugin=9 --x", 1);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->args, (std::vector<std::string>{"C:\\Program Files\\P.exe", "plugin=9", "--x"}));
  EXPECT_FALSE(start->plugin);

  // title="..." names a window by a title with spaces; hwnd= and plugin= may sit anywhere.
  auto dialog = ParseCommand("dialog-select 2 title=\"Resumora - Zelmik\" plugin=1", 1);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title, "Resumora - Zelmik");
  EXPECT_EQ(dialog->plugin, 1);
  EXPECT_EQ(dialog->args, (std::vector<std::string>{"2"}));
  auto quoted = ParseCommand("lock title=\"say \\\"hi\\\"\"", 1);
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->title, "say \"hi\"");
  EXPECT_FALSE(ParseCommand("lock", 1)->title);

  // The minus sign makes no difference to the splitting, and a value beyond 16 bits is kept whole.
  auto option = ParseCommand("option 1 -70000", 1);
  ASSERT_TRUE(option);
  EXPECT_EQ(option->args, (std::vector<std::string>{"1", "-70000"}));

  // Blank lines and # lines are no error: they give no command, so a caller must test the result
  // before using it.
  EXPECT_FALSE(ParseCommand("   ", 1));
  EXPECT_FALSE(ParseCommand("# load", 1));
}

TEST(ParseCommand, RejectsMalformedLines) {
  // Among these are too few or too many arguments, numbers that are none or too large, open
  // quotes, and words left over after a quoted text, which no longer count as part of it.
  const char* lines[] = {
      "lod",
      "load 1",
      "switching 1",
      "switching 1 2 3",
      "option 1",
      "option x 2",
      "hotkey 9999999999",
      "unlock plugin=x",
      "session",
      "sleep",
      "expect \"open",
      "expect \"a\" soon",
      "record zz 01",
      "dialog-select",
      "lock title=\"open",
      // a control for the control commands, and none for the others
      "click",
      "click 1",
      "load id=3",
      "pick id=x 1",
      "pick id=3",
      "pick id=3 1 2",
      "check id=3 on",
      "set-text id=3",
      "set-text id=3 \"a\" more",
      "option-string 1",
      "option-string 1 \"a\" b",
  };
  for (const char* line : lines) EXPECT_THROW(ParseCommand(line, 1), std::invalid_argument) << line;
}

// A TEXT is quoted, or the rest of the line as it stands, for every command
// that takes one; named values come before it, or after a quoted one.
TEST(ParseCommand, TextIsQuotedOrTheRestOfTheLine) {
  // Without quotes the text runs to the end of the line, with its inner spaces kept and the outer
  // ones dropped. Once it has begun, plugin=3 is part of it: "2 a plugin=3" gives the text "a
  // plugin=3" and no plugin, whereas "2 plugin=3 a b" sets plugin 3. A quoted empty text is still
  // an argument, unlike a missing one.
  struct Case {
    const char* line;
    std::vector<std::string> args;
    // The default lets the rows that expect no plugin leave this out.
    std::optional<std::int32_t> plugin = std::nullopt;
  } cases[] = {
      {"option-string 2 Call Bob", {"2", "Call Bob"}},
      {"option-string 2 \"Call Bob\"", {"2", "Call Bob"}},
      {"option-string 2   two  spaces  ", {"2", "two  spaces"}},
      {"option-string 2 \"\"", {"2", ""}},
      {"option-string 2 \"say \\\"hi\\\" \\\\\"", {"2", "say \"hi\" \\"}},
      {"option-string 2 \"plugin=3\"", {"2", "plugin=3"}},
      {"option-string \"2\" \"a b\"", {"2", "a b"}},
      {"option-string 2 \"a b\" plugin=3", {"2", "a b"}, 3},
      {"option-string plugin=3 2 a b", {"2", "a b"}, 3},
      {"option-string 2 plugin=3 a b", {"2", "a b"}, 3},
      {"option-string 2 a plugin=3", {"2", "a plugin=3"}},
      {"echo two  words", {"two  words"}},
      {"echo \"quoted\"", {"quoted"}},
      {"echo plugin=3", {"plugin=3"}},
      {"echo", {}},
      {"desktops One, Two,Three", {"One, Two,Three"}},
      {"set-text id=101 Call Bob", {"Call Bob"}},
      {"set-text class=Edit \"Call Bob\" plugin=2", {"Call Bob"}, 2},
  };
  for (const auto& c : cases) {
    auto command = ParseCommand(c.line, 1);
    ASSERT_TRUE(command) << c.line;
    EXPECT_EQ(command->args, c.args) << c.line;
    EXPECT_EQ(command->plugin, c.plugin) << c.line;
  }
}

TEST(ParseCommand, ControlsByIdOrClassAndText) {
  // The id may be hexadecimal: 0x65 is 6 * 16 + 5 = 101. title= names the window, while id=,
  // class= and text= describe the control in it.
  auto pick = ParseCommand("pick id=0x65 2 title=\"Notes\"", 1);
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->control.id, 101);
  EXPECT_FALSE(pick->control.className);
  EXPECT_EQ(pick->title, "Notes");
  EXPECT_EQ(pick->args, (std::vector<std::string>{"2"}));
  auto click = ParseCommand("click class=Button text=\"Save now\"", 1);
  ASSERT_TRUE(click);
  EXPECT_FALSE(click->control.id);
  EXPECT_EQ(click->control.className, "Button");
  EXPECT_EQ(click->control.text, "Save now");
  auto expect = ParseCommand("expect-control id=7 *checked=1", 1);
  ASSERT_TRUE(expect);
  EXPECT_EQ(expect->pattern, "*checked=1");
  // The first text= picks the control. The second is quoted as a whole and so is the pattern,
  // although it reads like a named value.
  auto quoted = ParseCommand("expect-control text=\"a\" \"text=\\\"a\\\"*\"", 1);
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->pattern, "text=\"a\"*");
}

// Every command of the table parses to its own entry with its fewest
// arguments, and is refused with one argument too many.
TEST(ParseCommand, EveryCommandOfTheTable) {
  for (const CommandEntry& entry : CommandTable()) {
    std::string line(entry.name);
    // A command that works on a control is refused without one, so it gets an id that does not
    // count among its arguments.
    if (NamesControl(entry.arguments)) line += " id=1";
    for (std::size_t i = 0; i < entry.minArgs; ++i) line += " 1";
    auto command = ParseCommand(line, 1);
    ASSERT_TRUE(command) << line;
    // Compared by address: the command points into the table itself, so CommandTable must hand out
    // the same entries on each call.
    EXPECT_EQ(command->entry, &entry) << line;
    EXPECT_EQ(command->verb, entry.name) << line;
    // Left out are commands without an upper limit and those ending in a text, where one more word
    // is simply more text.
    if (entry.maxArgs != kAnyNumber && !EndsWithText(entry.arguments)) {
      // The line already holds minArgs arguments, and this adds maxArgs - minArgs + 1 more, one
      // above the limit: with 1 and 2 it adds two and ends with three.
      for (std::size_t i = entry.minArgs; i <= entry.maxArgs; ++i) line += " 1";
      EXPECT_THROW(ParseCommand(line, 1), std::invalid_argument) << line;
    }
  }
}

}  // namespace
}  // namespace hostsim
