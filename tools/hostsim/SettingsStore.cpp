/*
 * Keeps the options of each plugin in memory and converts them to and from an INI-like text, with
 * one section per plugin and ID.key=value lines. Parse fills the store from such text and
 * Serialize writes it back, with Escape and Unescape keeping a string on one line in between.
 * Register, SetInteger and SetString change single options, creating them when absent, and Of
 * reads them. An option's type says which of its two value fields counts, and hasValue whether
 * either does.
 */
#include "SettingsStore.h"

#include <cstdio>
#include <sstream>

#include "Script.h"
#include "zelmik/Protocol.h"

namespace hostsim {
namespace {

std::string Escape(const std::string& value) {
  std::string out;
  // The unsigned type matters: as a signed char, a byte above 0x7F would be negative and pass the
  // test for control characters below. Such bytes are written unchanged.
  for (unsigned char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reverses Escape. False for an unknown escape or one cut off by the end of the text; `out` then
// holds what was decoded before it.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        // `i` stands on the 'x', and both hex digits must follow it: "\x4" at the end of the text
        // fails.
        if (i + 2 >= text.size()) return false;
        auto value = ParseInteger("0x" + text.substr(i + 1, 2));
        if (!value) return false;
        out += static_cast<char>(*value);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Null for a type that is neither of the two, which makes Serialize leave out the type line.
const char* TypeName(std::uint8_t type) {
  if (type == zelmik::OPT_INTEGER) return "integer";
  if (type == zelmik::OPT_STRING) return "string";
  return nullptr;
}

}  // namespace

// A bad line is reported and skipped and reading goes on, so one call returns all problems found.
// Nothing is cleared first: entries already in the store stay unless the text overwrites them.
std::vector<std::string> SettingsStore::Parse(const std::string& iniText) {
  std::vector<std::string> problems;
  std::istringstream in(iniText);
  std::string line, section;
  // Values are kept as text until the whole file is read: the type may come after the value.
  std::map<std::pair<std::string, std::int32_t>, std::string> values;
  int number = 0;
  auto problem = [&](const std::string& what) { problems.push_back("line " + std::to_string(number) + ": " + what); };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) {
        problem("bad section header");
        // Without this, the lines under a bad header would be stored in the section before it.
        section.clear();
        continue;
      }
      section = line.substr(1, line.size() - 2);
      continue;
    }
    std::size_t eq = line.find('='), dot = line.find('.');
    // The first dot must come before the first '='. "12.name=a.b=c" gives ID 12, key "name" and
    // value "a.b=c", while "12=1.5" is refused because its only dot is in the value.
    if (section.empty() || eq == std::string::npos || dot == std::string::npos || dot > eq) {
      problem("expected ID.key=value inside a [plugin] section");
      continue;
    }
    auto id = ParseInteger(line.substr(0, dot));
    if (!id) {
      problem("bad option ID");
      continue;
    }
    std::string key = line.substr(dot + 1, eq - dot - 1), value = line.substr(eq + 1);
    StoredOption& option = plugins_[section][static_cast<std::int32_t>(*id)];
    if (key == "name") {
      if (!Unescape(value, option.name)) problem("bad escape in name");
    } else if (key == "type") {
      if (value == "integer") option.type = zelmik::OPT_INTEGER;
      else if (value == "string") option.type = zelmik::OPT_STRING;
      else problem("type must be integer or string");
    } else if (key == "value") {
      // A repeated value line replaces the earlier one, so the last one counts.
      values[{section, static_cast<std::int32_t>(*id)}] = value;
    } else {
      problem("unknown key '" + key + "'");
    }
  }
  for (const auto& [where, text] : values) {
    StoredOption& option = plugins_[where.first][where.second];
    // No type line was seen for this option, so its value is read as an integer.
    if (option.type == 0) option.type = zelmik::OPT_INTEGER;
    if (option.type == zelmik::OPT_INTEGER) {
      auto value = ParseInteger(text);
      if (!value) {
        // Names the section and option instead of a line, since by now `number` stands at the end
        // of the file.
        problems.push_back("[" + where.first + "] option " + std::to_string(where.second) +
                           ": value is not a 32-bit number");
        continue;
      }
      // Hex input is taken by its bits: 0xFFFFFFFF is stored as -1.
      option.integer = static_cast<std::int32_t>(*value);
    } else if (!Unescape(text, option.text)) {
      problems.push_back("[" + where.first + "] option " + std::to_string(where.second) + ": bad escape in value");
      continue;
    }
    // Reached only when the value could be read; after a failure above, the flag is left as it
    // was.
    option.hasValue = true;
  }
  return problems;
}

// Writes what Parse reads back. A missing name, type or value simply has no line, and a blank line
// separates the sections.
std::string SettingsStore::Serialize() const {
  std::string out;
  for (const auto& [plugin, options] : plugins_) {
    if (options.empty()) continue;
    if (!out.empty()) out += "\n";
    out += "[" + plugin + "]\n";
    for (const auto& [id, option] : options) {
      std::string prefix = std::to_string(id) + ".";
      if (!option.name.empty()) out += prefix + "name=" + Escape(option.name) + "\n";
      if (const char* type = TypeName(option.type)) out += prefix + "type=" + type + "\n";
      if (option.hasValue)
        out += prefix +
               "value=" + (option.type == zelmik::OPT_STRING ? Escape(option.text) : std::to_string(option.integer)) +
               "\n";
    }
  }
  return out;
}

// Registering again with the same type keeps the stored value, so a setting loaded from a file
// survives the plugin's own registration.
void SettingsStore::Register(const std::string& plugin, std::int32_t id, std::uint8_t type, const std::string& name) {
  StoredOption& option = plugins_[plugin][id];
  // A stored value of the other kind would be delivered as nonsense: drop it.
  if (option.hasValue && option.type != type) option.hasValue = false;
  option.name = name;
  option.type = type;
}

// Sets the type as well, whatever was registered before, so that the type and the field in use
// cannot disagree. The name is left alone.
void SettingsStore::SetInteger(const std::string& plugin, std::int32_t id, std::int32_t value) {
  StoredOption& option = plugins_[plugin][id];
  option.type = zelmik::OPT_INTEGER;
  option.integer = value;
  option.hasValue = true;
}

void SettingsStore::SetString(const std::string& plugin, std::int32_t id, const std::string& value) {
  StoredOption& option = plugins_[plugin][id];
  option.type = zelmik::OPT_STRING;
  option.text = value;
  option.hasValue = true;
}

const SettingsStore::Options& SettingsStore::Of(const std::string& plugin) const {
  // An unknown plugin gets this shared empty set. Being static, it outlives the call, so a
  // reference can be returned without adding an entry to the store.
  static const Options kNone;
  auto found = plugins_.find(plugin);
  return found == plugins_.end() ? kNone : found->second;
}

}  // namespace hostsim
