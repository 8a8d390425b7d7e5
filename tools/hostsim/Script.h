// The simulator's script language: one command per line. Parsing is pure, so
// that a whole script file is checked before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"

namespace hostsim {

// A control of the plugin's window, as a script names it: by its ID, or by
// its class and its text (either alone, or both).
struct ControlName {
  std::optional<std::int32_t> id;        // id=N
  std::optional<std::string> className;  // class=NAME, compared without regard to case
  std::optional<std::string> text;       // text="...", compared exactly
  bool Given() const { return id || className || text; }
};

struct Command {
  int line = 0;                         // 1-based line of the script
  std::string text;                     // the line as written, for messages
  std::string verb;                     // "load", "expect", ...
  const CommandEntry* entry = nullptr;  // the verb's entry in the command table
  std::vector<std::string> args;        // positional arguments, plugin=/hwnd=/title= taken out
  std::optional<std::int32_t> plugin;   // plugin=N
  std::optional<std::uint32_t> hwnd;    // hwnd=0x...
  std::optional<std::string> title;     // title="...": the plugin's window by its title
  ControlName control;                  // id=, class=, text=: a control of that window
  // wait-for, expect, expect-none, expect-control: the pattern; the first three, its time limit.
  std::string pattern;
  std::optional<std::uint32_t> timeoutMs;
};

// One script line. Blank lines and lines whose first non-blank character is
// '#' give nullopt; a malformed line throws std::invalid_argument whose
// message says what is wrong.
std::optional<Command> ParseCommand(std::string_view line, int lineNumber);

// A decimal (optionally negative) or 0x-hexadecimal 32-bit value. Hex values
// up to 0xFFFFFFFF are taken as their bit pattern.
std::optional<std::int64_t> ParseInteger(std::string_view text);

// True when `line` starts with text that matches `pattern`, where '*' stands
// for any run of characters (none included). An empty pattern matches every line.
bool MatchesPattern(std::string_view pattern, std::string_view line);

}  // namespace hostsim
