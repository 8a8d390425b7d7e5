// The simulator's command line. Every option is one row of one table (name,
// value, help, what it sets); the parser, the usage text and --help's list of
// options are all made from it, and the README's table of options is
// --help's (a test compares them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

struct Options {
  std::string settingsPath;  // empty: options live in memory only
  std::vector<std::string> desktops{"Desktop 1", "Desktop 2", "Desktop 3", "Desktop 4"};
  std::int32_t current = 1;
  bool verbose = false;
  std::uint32_t timeoutMs = 10000;
  std::string scriptPath;  // empty: standard input
  std::string pluginPath;
  std::vector<std::string> pluginArgs;
  std::int32_t firstPlugin = 1;
  std::optional<std::int32_t> refuseWith;  // answer to every CD_CONNECT instead of a number
  bool settingsAfterRequest = false;       // option values after MSG_LOADSETTINGS has been answered
  std::string languageFile = "Language\\English.lng";
  bool portable = false;
  std::string windowClass;  // empty: the host's own class (zelmik::HOST_WINDOW_CLASS)
  // The title of the plugin's window that the session and dialog commands
  // look for; empty: none, so those commands need hwnd= or title=.
  std::string formTitle;
  bool strict = false;    // a malformed request fails the run
  bool isolated = false;  // host window and plugins on a desktop of their own
  // --show: the show state the launcher passes to the plugins it starts (a
  // SW_ value through STARTUPINFO); nullopt: none.
  std::optional<unsigned short> showWindow;
  bool loadOnAnnounce = false;  // NTF_LOAD from inside CD_SHAREDMEMORY, before the plugin's Connect returns
  // --check: the conformance checks instead of a script, against checkPath.
  bool check = false;
  std::string checkPath;
  std::string checkName;  // --name: the name the plugin must register under; empty: any
  std::string faultLog;   // --fault-log: where Wine's reports of the run go (zelmik-check.sh)
  // --slow: with --check, a notification answered after more than this warns.
  std::uint32_t slowMs = 3000;
  bool help = false;     // print the usage, the options and the commands, and do nothing else
  bool version = false;  // print the version, and do nothing else
};

// Which of the simulator's two ways of running an option belongs to, as the
// usage shows it.
enum class OptionUse { Run, Check, Both, Alone };

struct OptionEntry {
  std::string_view name;   // "--settings"
  std::string_view value;  // "FILE"; empty for a flag
  OptionUse use;
  std::string_view help;
  // Stores the value (nullptr for a flag); false with `error` set when it is bad.
  bool (*apply)(Options& options, const char* value, std::string& error);
};

std::span<const OptionEntry> OptionTable();

// Fills `options` from the arguments, in any order; on bad usage returns false
// with `error` set.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
// The synopsis ("usage: ..."), then "options:" and one line per option,
// "  --name VALUE   help".
std::string Usage();
std::string OptionUsage();
// "One,,Three" -> {"One", "", "Three"}; "" -> no names at all.
std::vector<std::string> SplitNames(const std::string& list);

}  // namespace hostsim
