/*
 * Turns the command line into an Options value and prints the help for it, both from one table.
 * Each table row carries an option's name, value placeholder, help text and a function that stores
 * its value, so parsing, the synopsis and the option list follow the same rows. ParseOptions first
 * applies the options one by one, then checks the arguments left over, because what they mean
 * depends on whether --check was given. Errors are handed back as text with a false result;
 * nothing is printed here.
 */
#include "Options.h"

#include <windows.h>

#include <algorithm>

#include "Format.h"
#include "Script.h"

namespace hostsim {
namespace {

using Use = OptionUse;

// A whole number within [low, high], or false with `error` set.
bool Number(const char* name, const char* text, std::int64_t low, std::int64_t high, std::int64_t& out,
            std::string& error) {
  // Parsed in 64 bits, so a value just outside a 32-bit limit is still compared correctly instead
  // of wrapping.
  auto parsed = ParseInteger(text);
  // Text that is not a number gets the same message as one outside the limits, and `out` keeps its
  // old value in both cases. With --current, 32767 passes and 40000 fails.
  if (!parsed || *parsed < low || *parsed > high) {
    error = std::string(name) + ": '" + text + "' is out of range";
    return false;
  }
  out = *parsed;
  return true;
}

// An empty value placeholder means that the option takes no argument; its function then receives a
// null pointer and must not read it. The unary plus turns each lambda into a plain function
// pointer. Row order is also the order in the synopsis and the option list. A new option needs
// only a row here and a field in Options.
constexpr OptionEntry kOptions[] = {
    {"--settings", "FILE", Use::Run,
     "the host's option store (INI, below): read at start, written on every MSG_SAVESETTINGS. Without it, options "
     "live in memory. A file that is not there yet starts empty.",
     +[](Options& o, const char* v, std::string&) { return o.settingsPath = v, true; }},
    {"--desktops", "LIST", Use::Run,
     "comma-separated desktop names, default \"Desktop 1,Desktop 2,Desktop 3,Desktop 4\"; an empty item is an empty "
     "name, an empty list no desktop.",
     +[](Options& o, const char* v, std::string&) { return o.desktops = SplitNames(v), true; }},
    {"--current", "N", Use::Run,
     "the current desktop, default 1. A MSG_SWITCHDESKTOP to an existing desktop, and the switched command, make "
     "another one current.",
     +[](Options& o, const char* v, std::string& e) {
       std::int64_t n = 0;
       // The && keeps the assignment from running when Number fails, so the field holds its
       // earlier value. The comma makes the whole expression true after storing; without it, a
       // valid 0 would count as a failure.
       return Number("--current", v, 0, 32767, n, e) && (o.current = static_cast<std::int32_t>(n), true);
     }},
    {"--verbose", "", Use::Both,
     "adds raw values: wParam/lParam of plain requests, dwData, cbData and the bytes of records, the bytes of the "
     "records the host sends. With --check: prints the transcript behind the verdicts.",
     +[](Options& o, const char*, std::string&) { return o.verbose = true; }},
    {"--timeout", "MS", Use::Both,
     "default time limit of wait-for, expect, expect-none, wait-exit, of the wait for a plugin's registration, and "
     "the guard on each host command (a plugin that never answers a notification fails the run instead of hanging "
     "it). With --check: every check's time limit. Default 10000.",
     +[](Options& o, const char* v, std::string& e) {
       std::int64_t n = 0;
       // The range starts at 1, so a limit of 0 is refused, and its upper end fits the unsigned
       // 32-bit field without loss.
       return Number("--timeout", v, 1, 0x7FFFFFFF, n, e) && (o.timeoutMs = static_cast<std::uint32_t>(n), true);
     }},
    {"--script", "FILE", Use::Run,
     "commands from a file, checked whole before anything runs (a bad line is bad usage, exit 2). Without it: "
     "standard input, line by line.",
     +[](Options& o, const char* v, std::string&) { return o.scriptPath = v, true; }},
    {"--strict", "", Use::Both,
     "any \"! \" line (a request the host could not accept) makes the exit code 1. With --check: a WARN fails the "
     "run as well.",
     +[](Options& o, const char*, std::string&) { return o.strict = true; }},
    {"--isolated", "", Use::Run,
     "the host window and the plugins it starts live on a desktop of their own. FindWindowA only looks at the "
     "caller's desktop, so parallel runs (CTest -j) never meet each other's host window.",
     +[](Options& o, const char*, std::string&) { return o.isolated = true; }},
    {"--first-plugin", "N", Use::Run, "the first plugin number handed out (default 1); then N+1, ...",
     +[](Options& o, const char* v, std::string& e) {
       std::int64_t n = 0;
       return Number("--first-plugin", v, 1, 0x7FFFFFFF, n, e) && (o.firstPlugin = static_cast<std::int32_t>(n), true);
     }},
    {"--refuse", "V", Use::Run, "answer every CD_CONNECT with V (0 or negative) instead of a number.",
     +[](Options& o, const char* v, std::string& e) {
       std::int64_t n = 0;
       // The lower limit is the smallest 32-bit signed integer, written as a subtraction in 64
       // bits to avoid overflow. 0 and -1 pass; 1 is refused, since a positive answer would look
       // like a plugin number.
       return Number("--refuse", v, -0x7FFFFFFFll - 1, 0, n, e) && (o.refuseWith = static_cast<std::int32_t>(n), true);
     }},
    {"--settings-reply", "nested|after", Use::Run,
     "nested (default): the option values for MSG_LOADSETTINGS are sent while the request is being handled, so "
     "they reach the plugin inside its LoadSettings. after: they are sent right after the request has been "
     "answered.",
     +[](Options& o, const char* v, std::string& e) {
       const std::string_view mode = v;
       if (mode != "nested" && mode != "after") return e = "--settings-reply takes nested or after", false;
       // Stores the result of the comparison, then yields true. Without the last part, the valid
       // word "nested" would store false and also fail the parse.
       return o.settingsAfterRequest = mode == "after", true;
     }},
    {"--load-on-announce", "", Use::Run,
     "send NTF_LOAD from inside the handling of CD_SHAREDMEMORY, so that the load runs nested in the plugin's "
     "registration, before its Connect has returned (a host may load a plugin as soon as it has announced itself).",
     +[](Options& o, const char*, std::string&) { return o.loadOnAnnounce = true; }},
    {"--language", "FILE", Use::Run, "the answer to CD_GETLANGUAGEFILE, default Language\\English.lng.",
     +[](Options& o, const char* v, std::string&) { return o.languageFile = v, true; }},
    {"--portable", "", Use::Run, "answer 1 to MSG_GETPORTABLE (default 0).",
     +[](Options& o, const char*, std::string&) { return o.portable = true; }},
    {"--window-class", "NAME", Use::Run,
     "the host window's class instead of the host's own (ThunderRT6FormDC); ThunderFormDC tests a plugin's second "
     "lookup.",
     +[](Options& o, const char* v, std::string&) { return o.windowClass = v, true; }},
    {"--form-title", "TITLE", Use::Run,
     "the title of the plugin's window that lock, unlock and session send to and whose dialog the dialog commands "
     "drive, looked for in the plugin's process. No default: without it those commands need title=\"...\" or "
     "hwnd=0x....",
     +[](Options& o, const char* v, std::string&) { return o.formTitle = v, true; }},
    {"--show", "hidden|minimized|normal", Use::Run,
     "the show state that the launcher passes to every plugin it starts, through STARTUPINFO (below). Without it, "
     "none.",
     +[](Options& o, const char* v, std::string& e) {
       const std::string_view state = v;
       // Minimized as a launcher's "Run: Minimized" starts a program: without taking the focus.
       if (state == "hidden") o.showWindow = SW_HIDE;
       else if (state == "minimized") o.showWindow = SW_SHOWMINNOACTIVE;
       else if (state == "normal") o.showWindow = SW_SHOWNORMAL;
       else return e = "--show takes hidden, minimized or normal", false;
       // Reached only after one of the three words matched; an unknown word has returned above and
       // leaves showWindow as it was.
       return true;
     }},
    {"--plugin", "PATH [-- ARGS...]", Use::Run,
     "start this executable once the host window exists, with the arguments after --. Under Wine a POSIX path is "
     "accepted.",
     +[](Options& o, const char* v, std::string&) { return o.pluginPath = v, true; }},
    {"--check", "", Use::Check,
     "run the conformance checks (below) against PLUGIN.exe, the one argument that is not an option, instead of a "
     "script. The options may come in any order.",
     +[](Options& o, const char*, std::string&) { return o.check = true; }},
    {"--name", "NAME", Use::Check,
     "with --check: the name the plugin must register under; without it, any name is taken.",
     +[](Options& o, const char* v, std::string&) { return o.checkName = v, true; }},
    {"--slow", "MS", Use::Check,
     "with --check: a notification that the plugin answers after more than MS warns, naming it and the time "
     "(the host waits for every answer; Windows calls a window that takes 5000 ms hung). Default 3000.",
     +[](Options& o, const char* v, std::string& e) {
       std::int64_t n = 0;
       return Number("--slow", v, 1, 0x7FFFFFFF, n, e) && (o.slowMs = static_cast<std::uint32_t>(n), true);
     }},
    {"--fault-log", "FILE", Use::Check,
     "with --check: the file that receives Wine's standard error during the run, where Wine reports the faults it "
     "swallows and the connector's diagnostics. zelmik-check.sh gives it; you need not.",
     +[](Options& o, const char* v, std::string&) { return o.faultLog = v, true; }},
    {"--help", "", Use::Alone, "print the usage, the options and the commands, and exit 0.",
     +[](Options& o, const char*, std::string&) { return o.help = true; }},
    {"--version", "", Use::Alone, "print zelmik-hostsim and the project's version, and exit 0.",
     +[](Options& o, const char*, std::string&) { return o.version = true; }},
};

// Returns a pointer into the static table, which stays valid for the whole run, or null for an
// unknown name. The name must match in full: "--time" does not find "--timeout".
const OptionEntry* FindOption(std::string_view name) {
  // The short form exists only here, so it has no row and does not show up in the help.
  if (name == "-h") name = "--help";
  for (const auto& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

// Gives "[--timeout MS]" for an option with a value and "[--strict]" for one without.
std::string Bracketed(const OptionEntry& option) {
  std::string text = "[";
  text.append(option.name);
  if (!option.value.empty()) text.append(" ").append(option.value);
  return text + "]";
}

// "zelmik-hostsim" and then the options of `use` (and of both ways), wrapped
// under the first one.
std::string Synopsis(std::string_view head, std::string_view fixed, Use use) {
  constexpr std::size_t kWidth = 96;
  // The indent is the width of the head, a space and the program name with its trailing space. For
  // "usage:" that is 6 + 1 + 15 = 22, the column where the first word after the program name
  // starts.
  const std::string indent(head.size() + 1 + std::string_view("zelmik-hostsim ").size(), ' ');
  std::string out(head);
  out.append(" zelmik-hostsim");
  std::size_t column = out.size();
  auto add = [&](const std::string& word) {
    // A word may end exactly at the limit; one character more moves it to a new line. Words are
    // never split, so an option stays together with its value. After "usage: zelmik-hostsim" (21
    // characters), "[--strict]" brings the column to 21 + 1 + 10 = 32.
    if (column + 1 + word.size() > kWidth) {
      out.append("\n").append(indent).append(word);
      column = indent.size() + word.size();
    } else {
      out.append(" ").append(word);
      column += 1 + word.size();
    }
  };
  if (!fixed.empty()) add(std::string(fixed));
  // Options marked Alone appear in neither synopsis; Usage gives them a line of their own. --check
  // is left out of its own list because the fixed part already shows it, as required and not in
  // brackets.
  for (const auto& option : kOptions)
    if ((option.use == use || option.use == Use::Both) && !(use == Use::Check && option.name == "--check"))
      add(Bracketed(option));
  return out + "\n";
}

}  // namespace

// Names are kept as written, spaces included. "a,,b" gives three names with an empty one in the
// middle, and "a," gives "a" and an empty name.
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  if (list.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    // For the last name `comma` is npos; the length is then larger than what remains, and substr
    // cuts it to the end of the list.
    names.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

std::span<const OptionEntry> OptionTable() { return kOptions; }

std::string Usage() {
  // The second head is six spaces, as wide as "usage:", so that both synopses line up.
  return Synopsis("usage:", "", Use::Run) + Synopsis("      ", "--check PLUGIN.exe", Use::Check) +
         "       zelmik-hostsim --help | --version\n";
}

std::string OptionUsage() {
  std::size_t width = 0;
  // The first pass finds the widest name and value, so that the help texts can share one column.
  // The widest is "--show hidden|minimized|normal", 6 + 1 + 23 = 30.
  for (const auto& option : kOptions) width = std::max(width, option.name.size() + 1 + option.value.size());
  std::string out = "options (in any order):\n";
  for (const auto& option : kOptions) {
    out.append(UsageRow(option.name, option.value, option.help, width));
  }
  return out;
}

// Stops at the first error and returns false with `error` set; options applied before that point
// stay changed, so the caller should not use them after a failure. When an option is repeated, the
// later value replaces the earlier one.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  std::vector<std::string> plain;  // arguments that are no option
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty argument count as plain arguments. The size test comes first,
    // because front() must not be called on an empty view.
    if (arg.size() < 2 || arg.front() != '-') {
      plain.emplace_back(arg);
      continue;
    }
    const OptionEntry* option = FindOption(arg);
    if (!option) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    const char* value = nullptr;
    if (!option->value.empty()) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, which is what lets
      // "--refuse -1" work.
      value = argv[++i];
    }
    if (!option->apply(options, value, error)) return false;
    // Everything after "--plugin PATH --" is the plugin's own.
    if (option->name == "--plugin" && i + 1 < argc && std::string_view(argv[i + 1]) == "--")
      for (i += 2; i < argc; ++i) options.pluginArgs.emplace_back(argv[i]);
  }
  // Decided only after the whole command line has been read, so --check may stand before or after
  // the plugin's path.
  if (!options.check) {
    if (!plain.empty()) {
      error = "unexpected argument '" + plain.front() +
              "' (a plugin is started with --plugin, or checked with --check)";
      return false;
    }
    return true;
  }
  if (!options.scriptPath.empty() || !options.pluginPath.empty()) {
    error = "--check runs its own plugins: give no --script or --plugin with it";
    return false;
  }
  // Exactly one plain argument must be left. The message may read plain[1] because that branch is
  // reached only with two or more; any beyond the second are not named.
  if (plain.size() != 1) {
    error = plain.empty() ? "--check needs the plugin to check (PLUGIN.exe)"
                          : "--check checks one plugin, not '" + plain[0] + "' and '" + plain[1] + "'";
    return false;
  }
  options.checkPath = plain.front();
  return true;
}

}  // namespace hostsim
