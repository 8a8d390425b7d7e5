/*
 * Turns script text into Command values and matches transcript lines against patterns; nothing
 * here runs a command. ParseCommand splits off the verb, looks it up in the command table, and
 * lets the entry's argument kind choose which parser reads the rest of the line. Those parsers
 * share helpers that consume a string_view from the front, so each call starts where the last one
 * stopped. Every malformed line ends in std::invalid_argument, while ParseInteger reports failure
 * as nullopt and leaves the wording to its caller.
 */
#include "Script.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace hostsim {
namespace {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Also drops a trailing '\r', so a script with CRLF line endings parses like one with LF.
std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A double-quoted token at the start of `s` (\" and \\ escapes); `s` moves past it.
std::string TakeQuoted(std::string_view& s) {
  std::string out;
  // Index 0 is the opening quote, which the caller must have checked for; it is skipped unseen.
  std::size_t i = 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    // A backslash before any other character is kept as it stands, so "C:\temp" needs no doubling,
    // but a backslash just before the closing quote does.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
    out += s[i];
  }
  if (i >= s.size()) throw std::invalid_argument("unterminated quote");
  s.remove_prefix(i + 1);
  return out;
}

// One word after quotes and escapes are resolved. The flag keeps what the text alone no longer
// shows: "plugin=2" in quotes is plain text, plugin=2 without them is a named value.
struct Token {
  std::string text;
  bool quoted = false;  // "..." as a whole: never a named value
};

// The word at the start of `s` (blanks before it skipped); `s` moves past it.
// name="a quoted value" is one word: title="Resumora - Zelmik".
Token TakeToken(std::string_view& s) {
  // Something other than blanks must be left in `s`, since front() is read right after this; both
  // callers test that first.
  s = TrimLeft(s);
  if (s.front() == '"') return {TakeQuoted(s), true};
  std::size_t end = s.find_first_of(" \t");
  if (end == std::string_view::npos) end = s.size();
  // The search stops at the first blank, so a =" later in the line cannot be mistaken for part of
  // this word. For title="Resumora - Zelmik" it looks at title="Resumora, finds the = at 5, and
  // TakeQuoted then reads on across the blanks.
  std::size_t equals = s.substr(0, end).find("=\"");
  if (equals != std::string_view::npos) {
    std::string word(s.substr(0, equals + 1));
    s.remove_prefix(equals + 1);
    // Not marked as quoted, because only the value was: TakeNamed must still recognise the prefix.
    return {word + TakeQuoted(s), false};
  }
  Token token{std::string(s.substr(0, end)), false};
  s.remove_prefix(end);
  return token;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  while (!TrimLeft(s).empty()) tokens.push_back(TakeToken(s));
  return tokens;
}

// Accepts 0 to 0x7FFFFFFF, in decimal or hex. Any other text throws, which is also how stray words
// after a quoted pattern are caught.
std::uint32_t ParseTimeout(std::string_view text) {
  auto value = ParseInteger(text);
  if (!value || *value < 0 || *value > 0x7FFFFFFF)
    throw std::invalid_argument("bad time limit '" + std::string(text) + "'");
  return static_cast<std::uint32_t>(*value);
}

// PATTERN [TIMEOUT]: a quoted pattern is taken as it stands; an unquoted one
// is the rest of the line, less a last word made only of digits.
void ParsePattern(std::string_view rest, Command& command) {
  rest = Trim(rest);
  if (!rest.empty() && rest.front() == '"') {
    command.pattern = TakeQuoted(rest);
    rest = Trim(rest);
    if (!rest.empty()) command.timeoutMs = ParseTimeout(rest);
    return;
  }
  std::size_t lastSpace = rest.find_last_of(" \t");
  std::string_view last = lastSpace == std::string_view::npos ? rest : rest.substr(lastSpace + 1);
  bool digits = !last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos;
  // A lone number is the pattern itself, not a time limit. "ready 500" waits 500 ms for "ready",
  // "500" looks for "500", and a pattern that ends in a number has to be quoted.
  if (digits && lastSpace != std::string_view::npos) {
    command.timeoutMs = ParseTimeout(last);
    rest = Trim(rest.substr(0, lastSpace));
  }
  command.pattern = std::string(rest);
}

// Narrower than ParseInteger, which gives 0xFFFFFFFF as 4294967295: that is above the int32
// maximum and throws here, so a negative number must be written with a minus sign.
std::int32_t ParseInt32(const std::string& arg, std::string_view value, const char* what) {
  auto number = ParseInteger(value);
  if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument(std::string("bad ") + what + " in '" + arg + "'");
  return static_cast<std::int32_t>(*number);
}

// The named values a word can be: plugin=, hwnd=, title=, and the control's
// id=, class=, text=. False for any other word, which is positional.
bool TakeNamed(const Token& token, Command& command) {
  if (token.quoted) return false;
  const std::string& arg = token.text;
  // The number passed in is the length of the prefix including its '=', and must agree with the
  // literal tested beside it.
  auto value = [&arg](std::size_t prefix) { return std::string_view(arg).substr(prefix); };
  if (arg.rfind("plugin=", 0) == 0) {
    command.plugin = ParseInt32(arg, value(7), "plugin number");
  } else if (arg.rfind("hwnd=", 0) == 0) {
    auto handle = ParseInteger(value(5));
    if (!handle || *handle < 0 || *handle > 0xFFFFFFFFll)
      throw std::invalid_argument("bad window handle in '" + arg + "'");
    command.hwnd = static_cast<std::uint32_t>(*handle);
  } else if (arg.rfind("title=", 0) == 0) {
    command.title = arg.substr(6);
  } else if (arg.rfind("id=", 0) == 0) {
    command.control.id = ParseInt32(arg, value(3), "control ID");
  } else if (arg.rfind("class=", 0) == 0) {
    command.control.className = arg.substr(6);
  } else if (arg.rfind("text=", 0) == 0) {
    command.control.text = arg.substr(5);
  } else {
    return false;
  }
  return true;
}

// Words, named values anywhere taken out.
void ParseWords(std::string_view rest, Command& command) {
  for (Token& token : Tokenize(rest))
    if (!TakeNamed(token, command)) command.args.push_back(std::move(token.text));
}

// The plugin's own arguments are passed on untouched; only a leading plugin= or hwnd= is ours.
void ParseLaunch(std::string_view rest, Command& command) {
  // Cleared by the first word that is not ours. In "plugin=2 app.exe plugin=3" the 2 goes to the
  // command, and app.exe and plugin=3 both become arguments.
  bool leading = true;
  for (Token& token : Tokenize(rest)) {
    const bool ours = !token.quoted && (token.text.rfind("plugin=", 0) == 0 || token.text.rfind("hwnd=", 0) == 0);
    if (leading && ours) {
      TakeNamed(token, command);
      continue;
    }
    leading = false;
    command.args.push_back(std::move(token.text));
  }
}

// `positional` words (named values among them taken out), then one TEXT: a
// quoted string followed by nothing but named values, or the rest of the
// line; nullopt when there is neither. Without `named`, every word is positional.
std::optional<std::string> ParseText(std::string_view rest, std::size_t positional, bool named, Command& command) {
  // Takes words until the positional ones are complete and the text begins. With one positional
  // word, "5 plugin=2 hello there" puts 5 in args, takes out plugin=2, and stops at hello. Named
  // values after unquoted text are not taken out: they belong to the text.
  for (;;) {
    rest = TrimLeft(rest);
    if (rest.empty() || (rest.front() == '"' && command.args.size() == positional)) break;
    std::string_view before = rest;
    Token token = TakeToken(rest);
    if (named && TakeNamed(token, command)) continue;
    if (command.args.size() == positional) {
      // The word was consumed only to see whether it is a named value. Going back to it keeps the
      // text's own quotes and spacing, which TakeToken would have lost.
      rest = before;
      break;
    }
    command.args.push_back(std::move(token.text));
  }
  if (command.args.size() < positional)
    throw std::invalid_argument("wrong number of arguments for '" + command.verb + "'");
  rest = Trim(rest);
  if (rest.empty()) return std::nullopt;
  if (rest.front() != '"') return std::string(rest);
  std::string text = TakeQuoted(rest);
  for (const Token& token : Tokenize(rest))
    if (!named || !TakeNamed(token, command))
      throw std::invalid_argument("after the quoted text of '" + command.verb + "' comes '" + token.text +
                                  "': quote the whole text, or leave it unquoted");
  return text;
}

}  // namespace

// The result is 64 bits wide so that both -0x80000000 and 0xFFFFFFFF fit; callers that need 32
// bits check or cast it themselves.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Catches both an empty text and a lone "-".
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up, so "12ab" fails. A second minus sign fails too, since
  // from_chars takes none for an unsigned type.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return std::nullopt;
  // Only hex may use the top bit: 0x80000000 is accepted, 2147483648 is not, and -2147483648
  // passes the check above.
  if (!negative && base == 10 && value > 0x7FFFFFFFull) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

std::optional<Command> ParseCommand(std::string_view line, int lineNumber) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == '#') return std::nullopt;
  Command command;
  command.line = lineNumber;
  command.text = std::string(text);
  std::size_t verbEnd = text.find_first_of(" \t");
  command.verb = std::string(text.substr(0, verbEnd));
  std::string_view rest = verbEnd == std::string_view::npos ? std::string_view() : text.substr(verbEnd);

  command.entry = FindCommand(command.verb);
  if (!command.entry) throw std::invalid_argument("unknown command '" + command.verb + "'");
  const CommandEntry& entry = *command.entry;
  // Only what the host does is meant for a plugin or a window of it.
  const bool named = entry.host != nullptr;
  switch (entry.arguments) {
    // Returns at once, as a pattern command fills no args and so has nothing for the count and
    // number checks below.
    case Arguments::Pattern: ParsePattern(rest, command); return command;
    case Arguments::Text:
    case Arguments::ControlAndText:
      // A missing text adds no argument; whether that is allowed is left to the entry's minArgs.
      if (auto text = ParseText(rest, 0, named, command)) command.args.push_back(std::move(*text));
      break;
    case Arguments::NumberAndText:
      if (auto text = ParseText(rest, 1, named, command)) command.args.push_back(std::move(*text));
      break;
    case Arguments::ControlAndPattern: command.pattern = ParseText(rest, 0, named, command).value_or(""); break;
    case Arguments::Launch:
    case Arguments::Record: ParseLaunch(rest, command); break;
    default: ParseWords(rest, command); break;
  }
  // Holds in both directions: a command that acts on a control must name one, and any other
  // command must not.
  if (NamesControl(entry.arguments) != command.control.Given())
    throw std::invalid_argument(NamesControl(entry.arguments)
                                    ? "'" + command.verb + "' needs a control: id=N, or class=NAME and text=\"...\""
                                    : "'" + command.verb + "' acts on no control (id=, class=, text=)");
  if (command.args.size() < entry.minArgs || command.args.size() > entry.maxArgs)
    throw std::invalid_argument("wrong number of arguments for '" + command.verb + "'");
  auto requireNumber = [](const std::string& arg, const char* what) {
    if (!ParseInteger(arg)) throw std::invalid_argument("'" + arg + "' is not " + what);
  };
  switch (entry.arguments) {
    case Arguments::Switch:
      // Named values are already out of args, so three words mean that FLAGS came without TRIGGER.
      if (command.args.size() == 3) throw std::invalid_argument("give both FLAGS and TRIGGER, or neither");
      [[fallthrough]];
    case Arguments::Numbers:
    case Arguments::Control:
      for (const auto& arg : command.args) requireNumber(arg, "a 32-bit number");
      break;
    // args[0] exists here, because ParseText throws when its positional word is missing.
    case Arguments::NumberAndText: requireNumber(command.args[0], "a 32-bit number"); break;
    case Arguments::Record: requireNumber(command.args[0], "a record code"); break;
    default: break;
  }
  return command;
}

// Returns true as soon as the pattern is used up, whatever is left of the line. For "a*bc" on
// "abxbcd", the star first matches nothing, "b" fits but "c" meets "x", so the star is widened
// until "bc" fits at index 3.
bool MatchesPattern(std::string_view pattern, std::string_view line) {
  // Greedy-with-backtrack glob over the pattern followed by an implicit '*'.
  std::size_t p = 0, l = 0, starP = std::string_view::npos, starL = 0;
  while (p < pattern.size()) {
    if (pattern[p] == '*') {
      starP = ++p;
      starL = l;
    } else if (l < line.size() && pattern[p] == line[l]) {
      ++p;
      // Only the latest star is widened, by one character each time. starL grows with every retry
      // and is bounded by the line's length, so the loop ends.
      ++l;
    } else if (starP != std::string_view::npos && starL < line.size()) {
      p = starP;
      l = ++starL;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace hostsim
