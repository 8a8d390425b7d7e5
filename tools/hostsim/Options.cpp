#include "Options.h"

#include <windows.h>

#include <string_view>

#include "Script.h"

namespace hostsim {
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  if (list.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

const char* Usage() {
  return "usage: zelmik-hostsim [--settings FILE] [--desktops \"One,Two,...\"] [--current N]\n"
         "                      [--verbose] [--timeout MS] [--script FILE] [--strict] [--isolated]\n"
         "                      [--first-plugin N] [--refuse 0|-1] [--settings-reply nested|after]\n"
         "                      [--load-on-announce] [--language FILE] [--portable]\n"
         "                      [--window-class NAME] [--form-title TITLE]\n"
         "                      [--show hidden|minimized|normal] [--plugin PATH [-- ARGS...]]\n"
         "       zelmik-hostsim --check PLUGIN.exe [--name NAME] [--strict] [--timeout MS]\n"
         "                      [--verbose] [--fault-log FILE]\n"
         "       zelmik-hostsim --help | --version\n";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    auto number = [&](std::int64_t low, std::int64_t high, std::int64_t& out) {
      const char* text = value();
      if (!text) return false;
      auto parsed = ParseInteger(text);
      if (!parsed || *parsed < low || *parsed > high) {
        error = std::string(arg) + ": '" + text + "' is out of range";
        return false;
      }
      out = *parsed;
      return true;
    };
    std::int64_t n = 0;
    if (arg == "--settings") {
      const char* v = value();
      if (!v) return false;
      options.settingsPath = v;
    } else if (arg == "--desktops") {
      const char* v = value();
      if (!v) return false;
      options.desktops = SplitNames(v);
    } else if (arg == "--current") {
      if (!number(0, 32767, n)) return false;
      options.current = static_cast<std::int32_t>(n);
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--show") {
      const char* v = value();
      if (!v) return false;
      std::string_view state = v;
      // Minimized as a launcher's "Run: Minimized" starts a program: without taking the focus.
      if (state == "hidden") options.showWindow = SW_HIDE;
      else if (state == "minimized") options.showWindow = SW_SHOWMINNOACTIVE;
      else if (state == "normal") options.showWindow = SW_SHOWNORMAL;
      else {
        error = "--show takes hidden, minimized or normal";
        return false;
      }
    } else if (arg == "--check" || arg == "--name" || arg == "--fault-log") {
      const char* v = value();
      if (!v) return false;
      (arg == "--check" ? options.checkPath : arg == "--name" ? options.checkName : options.faultLog) = v;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--isolated") {
      options.isolated = true;
    } else if (arg == "--load-on-announce") {
      options.loadOnAnnounce = true;
    } else if (arg == "--portable") {
      options.portable = true;
    } else if (arg == "--timeout") {
      if (!number(1, 0x7FFFFFFF, n)) return false;
      options.timeoutMs = static_cast<std::uint32_t>(n);
    } else if (arg == "--script") {
      const char* v = value();
      if (!v) return false;
      options.scriptPath = v;
    } else if (arg == "--first-plugin") {
      if (!number(1, 0x7FFFFFFF, n)) return false;
      options.firstPlugin = static_cast<std::int32_t>(n);
    } else if (arg == "--refuse") {
      if (!number(-0x7FFFFFFFll - 1, 0, n)) return false;
      options.refuseWith = static_cast<std::int32_t>(n);
    } else if (arg == "--settings-reply") {
      const char* v = value();
      if (!v) return false;
      if (std::string_view(v) == "after") options.settingsAfterRequest = true;
      else if (std::string_view(v) == "nested") options.settingsAfterRequest = false;
      else {
        error = "--settings-reply takes nested or after";
        return false;
      }
    } else if (arg == "--language") {
      const char* v = value();
      if (!v) return false;
      options.languageFile = v;
    } else if (arg == "--window-class") {
      const char* v = value();
      if (!v) return false;
      options.windowClass = v;
    } else if (arg == "--form-title") {
      const char* v = value();
      if (!v) return false;
      options.formTitle = v;
    } else if (arg == "--plugin") {
      const char* v = value();
      if (!v) return false;
      options.pluginPath = v;
      if (i + 1 < argc && std::string_view(argv[i + 1]) == "--") {
        for (i += 2; i < argc; ++i) options.pluginArgs.emplace_back(argv[i]);
      }
    } else {
      error = "unknown option " + std::string(arg);
      return false;
    }
  }
  if (!options.checkPath.empty() && (!options.scriptPath.empty() || !options.pluginPath.empty())) {
    error = "--check runs its own plugins: give no --script or --plugin with it";
    return false;
  }
  return true;
}

}  // namespace hostsim
