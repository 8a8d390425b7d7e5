// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  std::string windowClass = "ThunderRT6FormDC";
  std::string formTitle = "Resumora - Zelmik";
  bool strict = false;    // a malformed request fails the run
  bool isolated = false;  // host window and plugins on a desktop of their own
  // --show: the show state the launcher passes to the plugins it starts (a
  // SW_ value through STARTUPINFO); nullopt: none.
  std::optional<unsigned short> showWindow;
  // --check PLUGIN: the conformance checks instead of a script.
  std::string checkPath;
  std::string checkName;  // --name: the name the plugin must register under; empty: any
  std::string faultLog;   // --fault-log: where Wine's reports of the run go (zelmik-check.sh)
  bool help = false;
  bool version =
      false;  // print the version, and do nothing else  // print the usage and the commands, and do nothing else
  bool loadOnAnnounce = false;  // NTF_LOAD from inside CD_SHAREDMEMORY, before the plugin's Connect returns
};

// Fills `options`; on bad usage returns false with `error` set.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
const char* Usage();
// "One,,Three" -> {"One", "", "Three"}; "" -> no names at all.
std::vector<std::string> SplitNames(const std::string& list);

}  // namespace hostsim
