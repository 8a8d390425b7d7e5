/*
 * Checks how the simulator's command line becomes an Options record or an error message. Each test
 * hands its arguments to Parse, which calls ParseOptions and returns the verdict, the options and
 * the error together. The fixed cases cover order, values and refusals; the last test walks
 * OptionTable, so that the table, the parser and both usage texts stay in step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

namespace hostsim {
namespace {

struct Parsed {
  bool ok;
  Options options;
  std::string error;
};

// Takes the arguments by value because it puts a program name in front, where argv[0] stands; the
// tests list only what follows it. No null pointer ends the array, so the parser has to go by the
// count.
Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zelmik-hostsim");
  Parsed parsed{false, {}, {}};
  parsed.ok = ParseOptions(static_cast<int>(args.size()), args.data(), parsed.options, parsed.error);
  return parsed;
}

// The check's options in any order come to the same thing: the plugin is the
// one argument that is no option, wherever it stands.
TEST(ParseOptions, CheckOptionsInAnyOrder) {
  // The last order puts P.exe before --check, so a lone argument can be refused only once the
  // whole line has been read.
  const std::vector<std::vector<const char*>> orders = {
      {"--check", "P.exe", "--strict", "--name", "N", "--timeout", "700"},
      {"--check", "--strict", "P.exe", "--name", "N", "--timeout", "700"},
      {"--strict", "--timeout", "700", "--name", "N", "--check", "P.exe"},
      {"P.exe", "--name", "N", "--check", "--timeout", "700", "--strict"},
  };
  for (const auto& order : orders) {
    Parsed parsed = Parse(order);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.options.check);
    EXPECT_EQ(parsed.options.checkPath, "P.exe");
    EXPECT_EQ(parsed.options.checkName, "N");
    EXPECT_TRUE(parsed.options.strict);
    EXPECT_EQ(parsed.options.timeoutMs, 700u);
  }
}

TEST(ParseOptions, ValuesAndThePluginsOwnArguments) {
  // The empty entry in "One,,Three" keeps its place, so Three remains desktop 3. The -1 is the
  // value of --refuse despite its dash, and what follows -- goes to the plugin.
  Parsed parsed = Parse({"--desktops", "One,,Three", "--current", "3", "--refuse", "-1", "--show", "minimized",
                         "--form-title", "A - B", "--plugin", "P.exe", "--", "--strict", "x"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.desktops, (std::vector<std::string>{"One", "", "Three"}));
  EXPECT_EQ(parsed.options.current, 3);
  EXPECT_EQ(parsed.options.refuseWith, -1);
  EXPECT_EQ(parsed.options.showWindow, 7);  // SW_SHOWMINNOACTIVE
  EXPECT_EQ(parsed.options.formTitle, "A - B");
  EXPECT_EQ(parsed.options.pluginPath, "P.exe");
  EXPECT_EQ(parsed.options.pluginArgs, (std::vector<std::string>{"--strict", "x"}));
  EXPECT_FALSE(parsed.options.strict);  // the plugin's, not ours
  // The defaults name no plugin.
  Parsed none = Parse({});
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(none.options.formTitle.empty());
  EXPECT_TRUE(none.options.windowClass.empty());
}

TEST(ParseOptions, BadUsageSaysWhat) {
  struct Case {
    std::vector<const char*> args;
    // Compared in full: a change of wording in the parser needs the same change here.
    const char* error;
  } cases[] = {
      {{"--check"}, "--check needs the plugin to check (PLUGIN.exe)"},
      {{"--check", "A.exe", "B.exe"}, "--check checks one plugin, not 'A.exe' and 'B.exe'"},
      {{"--check", "A.exe", "--plugin", "B.exe"}, "--check runs its own plugins: give no --script or --plugin with it"},
      {{"A.exe"}, "unexpected argument 'A.exe' (a plugin is started with --plugin, or checked with --check)"},
      {{"--timeout"}, "--timeout needs a value"},
      {{"--timeout", "0"}, "--timeout: '0' is out of range"},
      {{"--refuse", "1"}, "--refuse: '1' is out of range"},
      {{"--show", "big"}, "--show takes hidden, minimized or normal"},
      {{"--settings-reply", "later"}, "--settings-reply takes nested or after"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
  };
  for (const auto& c : cases) {
    Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

// Every option of the table is parsed by the table: a flag alone, an option
// with a value with one that it takes, and each is in the usage and the list.
TEST(ParseOptions, EveryOptionOfTheTable) {
  const std::string synopsis = Usage(), list = OptionUsage();
  for (const OptionEntry& option : OptionTable()) {
    const std::string name(option.name);
    std::vector<const char*> args{name.c_str()};
    // The value is chosen by the placeholder in the table, "x" where none of these fits. A new
    // option that takes only certain words or numbers needs a branch here, or its "x" is refused.
    const char* value = option.value == "nested|after"                ? "after"
                        : option.value == "hidden|minimized|normal"   ? "hidden"
                        : option.value == "V"                         ? "0"
                        : option.value == "N" || option.value == "MS" ? "5"
                                                                      : "x";
    if (!option.value.empty()) args.push_back(value);
    // Alone, --check is refused for want of a plugin.
    if (option.name == "--check") args.push_back("P.exe");
    Parsed parsed = Parse(args);
    EXPECT_TRUE(parsed.ok) << name << ": " << parsed.error;
    EXPECT_NE(synopsis.find(name), std::string::npos) << name;
    // In the list a name must open a line, indented by two spaces; in the synopsis it may stand
    // anywhere.
    EXPECT_NE(list.find("\n  " + name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace hostsim
