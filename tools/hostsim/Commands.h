// The simulator's commands, in one table: each command's name, its
// arguments, the handler that carries it out and its help text. The parser
// checks a line against its entry, the runner calls the entry's handler, and
// the usage text is printed from it, so a command is added in one place and
// a command without a handler does not compile.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace hostsim {

struct Command;

enum class Outcome { Next, Quit, Failed };

// The commands that the script's own thread carries out: waiting, expecting,
// starting processes.
class ScriptCommands {
 public:
  virtual Outcome Start(const Command& command) = 0;
  virtual Outcome WaitExit(const Command& command) = 0;
  virtual Outcome WaitFor(const Command& command) = 0;
  virtual Outcome Expect(const Command& command) = 0;
  virtual Outcome ExpectNone(const Command& command) = 0;
  virtual Outcome Sleep(const Command& command) = 0;
  virtual Outcome Echo(const Command& command) = 0;
  virtual Outcome Quit(const Command& command) = 0;

 protected:
  ~ScriptCommands() = default;
};

// The commands that the host's window thread carries out, as the host would:
// notifications, records and session messages to a plugin, the user's side
// of its dialog, and changes to the host's desktops. False when the command
// could not be carried out (the reason is in the transcript).
class HostCommands {
 public:
  virtual bool Load(const Command& command) = 0;
  virtual bool Configure(const Command& command) = 0;
  virtual bool Shutdown(const Command& command) = 0;
  virtual bool Switching(const Command& command) = 0;
  virtual bool Switched(const Command& command) = 0;
  virtual bool SwitchRequest(const Command& command) = 0;
  virtual bool Hotkey(const Command& command) = 0;
  virtual bool Menu(const Command& command) = 0;
  virtual bool DesktopCount(const Command& command) = 0;
  virtual bool Power(const Command& command) = 0;
  virtual bool Send(const Command& command) = 0;
  virtual bool Option(const Command& command) = 0;
  virtual bool OptionString(const Command& command) = 0;
  virtual bool Record(const Command& command) = 0;
  virtual bool Lock(const Command& command) = 0;
  virtual bool Unlock(const Command& command) = 0;
  virtual bool Session(const Command& command) = 0;
  virtual bool Desktops(const Command& command) = 0;
  virtual bool Current(const Command& command) = 0;
  virtual bool DialogShow(const Command& command) = 0;
  virtual bool DialogSelect(const Command& command) = 0;
  virtual bool DialogOk(const Command& command) = 0;
  virtual bool DialogClose(const Command& command) = 0;
  virtual bool SetText(const Command& command) = 0;
  virtual bool Pick(const Command& command) = 0;
  virtual bool Check(const Command& command) = 0;
  virtual bool Click(const Command& command) = 0;
  virtual bool ControlShow(const Command& command) = 0;
  virtual bool ExpectControl(const Command& command) = 0;

 protected:
  ~HostCommands() = default;
};

// How the rest of a command's line is read. A word is quoted ("...", with
// \" and \\ inside) or runs to the next blank; a TEXT is one quoted string
// (after which only named values may follow), or, unquoted, the rest of the
// line as it stands. Named values (plugin=N, hwnd=0x..., title="...", and
// for a control id=N, class=NAME, text="...") are never quoted as a whole:
// "plugin=2" in quotes is a word.
enum class Arguments {
  Words,              // words; named values anywhere are taken out
  Numbers,            // as Words, every word a 32-bit number
  Switch,             // as Numbers: FROM TO, or FROM TO FLAGS TRIGGER
  NumberAndText,      // a 32-bit number, then TEXT; named values before the TEXT
  Launch,             // words passed on untouched, less a leading plugin= or hwnd=
  Record,             // as Launch, the first a 32-bit record code
  Pattern,            // PATTERN [MS]: a quoted pattern, or the rest of the line less a last number
  Text,               // TEXT
  Control,            // a control (id=, class=, text=), then numbers as Numbers
  ControlAndText,     // a control, then TEXT
  ControlAndPattern,  // a control, then PATTERN (one quoted string, or the rest of the line)
};

inline constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

// What a command plays: the host (any plugin's host), Windows, the user at a
// particular plugin's window, or the script itself. --help and the README
// list the commands under these headings.
enum class Plays { HostSends, HostState, Windows, PluginWindow, PluginControls, Script };

struct CommandEntry {
  std::string_view name;
  std::string_view synopsis;  // the arguments, as the usage shows them
  Arguments arguments = Arguments::Words;
  std::size_t minArgs = 0;
  std::size_t maxArgs = 0;
  // Exactly one of the two handlers is set.
  Outcome (ScriptCommands::*script)(const Command&) = nullptr;
  bool (HostCommands::*host)(const Command&) = nullptr;
  // Meant for a plugin: given before any plugin has registered, but while one
  // has been started, the command waits for its registration.
  bool forPlugin = false;
  std::string_view help;
  Plays plays = Plays::Script;
};

// True for the kinds whose last argument is a TEXT or a PATTERN.
constexpr bool EndsWithText(Arguments arguments) {
  return arguments == Arguments::Pattern || arguments == Arguments::Text || arguments == Arguments::NumberAndText ||
         arguments == Arguments::ControlAndText || arguments == Arguments::ControlAndPattern;
}
constexpr bool NamesControl(Arguments arguments) {
  return arguments == Arguments::Control || arguments == Arguments::ControlAndText ||
         arguments == Arguments::ControlAndPattern;
}

std::span<const CommandEntry> CommandTable();
// Nullptr for a name that the table does not know.
const CommandEntry* FindCommand(std::string_view name);
// "commands:", then each heading (one line of its own) and under it one line
// per command, "  name synopsis   help".
std::string CommandUsage();

}  // namespace hostsim
