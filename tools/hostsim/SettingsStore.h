// The host's option store: for each plugin name, its options by ID, with the
// name and type that the plugin registered and the value that it set. Kept in
// an INI file so that options survive a restart of the simulator:
//
//   [Resumora]
//   1.name=Desktop
//   1.type=integer
//   1.value=3
//
// Names and values of string options are written with \\, \n, \r and \xHH escapes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostsim {

struct StoredOption {
  std::uint8_t type = 0;  // OPT_INTEGER, OPT_STRING, or 0 while unknown
  std::string name;       // as registered, ANSI
  bool hasValue = false;
  std::int32_t integer = 0;
  std::string text;  // ANSI, string options only
};

class SettingsStore {
 public:
  using Options = std::map<std::int32_t, StoredOption>;

  // Reads INI text; returns one message per line that could not be used.
  std::vector<std::string> Parse(const std::string& iniText);
  std::string Serialize() const;

  void Register(const std::string& plugin, std::int32_t id, std::uint8_t type, const std::string& name);
  void SetInteger(const std::string& plugin, std::int32_t id, std::int32_t value);
  void SetString(const std::string& plugin, std::int32_t id, const std::string& value);
  // The options of one plugin, in ID order; empty when it has none.
  const Options& Of(const std::string& plugin) const;

 private:
  std::map<std::string, Options> plugins_;
};

}  // namespace hostsim
