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

struct Command {
  int line = 0;                         // 1-based line of the script
  std::string text;                     // the line as written, for messages
  std::string verb;                     // "load", "expect", ...
  const CommandEntry* entry = nullptr;  // the verb's entry in the command table
  std::vector<std::string> args;        // positional arguments, plugin=/hwnd=/title= taken out
  std::optional<std::int32_t> plugin;   // plugin=N
  std::optional<std::uint32_t> hwnd;    // hwnd=0x...
  std::optional<std::string> title;     // title="...": the plugin's window by its title
  // wait-for, expect, expect-none: the pattern and its time limit.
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
