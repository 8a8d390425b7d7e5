/*
 * Each script command ends up in one handler, which Execute reaches through the member pointer in
 * the command's table entry. Handlers for plugin notifications find their plugin with
 * TargetOrReport and pass the message or record to the notifier, mostly by way of Plain. Session
 * commands take another path: FormWindows finds the plugin's real windows and SessionChange sends
 * the Windows message to them directly. Desktops, Current and Switched also change the shared
 * HostState. A handler returns false only after the transcript has been given the reason.
 */
#include "HostCommandRunner.h"

#include "Format.h"
#include "zelmik/Protocol.h"

namespace hostsim {
namespace {

namespace wire = zelmik::wire;

constexpr UINT kSessionChange = 0x2B1;  // WM_WTSSESSION_CHANGE

// The name serves the transcript only; a code that prints as "other" is still sent unchanged.
const char* SessionEventName(std::uint32_t code) {
  switch (code) {
    case 1: return "console-connect";
    case 2: return "console-disconnect";
    case 3: return "remote-connect";
    case 4: return "remote-disconnect";
    case 5: return "logon";
    case 6: return "logoff";
    case 7: return "lock";
    case 8: return "unlock";
    case 9: return "remote-control";
    default: return "other";
  }
}

// Dereferences the parse result unchecked, so the argument must exist and be known to be an
// integer before a handler runs. Optional arguments are tested against args.size() first. Going
// through 32 bits lets callers cast the same value to unsigned.
std::int32_t Arg(const Command& command, std::size_t index) {
  return static_cast<std::int32_t>(*ParseInteger(command.args[index]));
}

// Hex byte tokens ("01", "0100FF") to bytes; false on anything else.
bool HexToBytes(const std::vector<std::string>& tokens, std::size_t first, wire::Bytes& bytes) {
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    // Each token must hold whole bytes: "0100FF" gives 01 00 FF, while "100" is refused and not
    // padded. When a later token fails, bytes already holds the earlier ones, so the caller must
    // discard it.
    if (token.size() % 2 != 0) return false;
    for (std::size_t j = 0; j < token.size(); j += 2) {
      auto value = ParseInteger("0x" + token.substr(j, 2));
      if (!value) return false;
      bytes.push_back(static_cast<std::uint8_t>(*value));
    }
  }
  return true;
}

// State shared with CheckTopLevel through its LPARAM. The title is borrowed and must outlive the
// enumeration.
struct WindowSearch {
  DWORD processId;
  const std::string* title;
  std::vector<HWND> found;
  std::string others;  // the titles of the process's other top-level windows, quoted
};

// Returns TRUE on every path, so the enumeration covers all top-level windows: several may share
// the title, and the titles that did not match are collected for the failure message.
BOOL CALLBACK CheckTopLevel(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId) return TRUE;
  // The input method's window, which Windows gives every thread with windows, is not the plugin's.
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string_view(className) == "IME") return TRUE;
  char title[256] = {};
  // For a window of another process GetWindowText reads the title that Windows keeps and sends no
  // message, so a plugin that does not respond cannot block the search.
  GetWindowTextA(window, title, sizeof title);
  if (*search->title == title) {
    search->found.push_back(window);
  } else {
    // The plugin's text: only ever quoted.
    if (!search->others.empty()) search->others += ", ";
    search->others += Quote(title);
    if (!IsWindowVisible(window)) search->others += " (hidden)";
  }
  return TRUE;
}

}  // namespace

// With no number in the command, Target picks the plugin; the failure text mentions a number only
// if one was given.
Plugin* HostCommandRunner::TargetOrReport(const Command& command) {
  Plugin* plugin = state_.plugins.Target(command.plugin);
  if (!plugin)
    transcript_.Failure(command.text + ": no connected plugin" +
                        (command.plugin ? " numbered " + std::to_string(*command.plugin) : std::string()));
  return plugin;
}

// True means that the notification was handed to the notifier, not that the plugin answered it in
// any particular way.
bool HostCommandRunner::Plain(const Command& command, UINT message, WPARAM wParam, LPARAM lParam,
                              const std::string& details) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  notifier_.Notify(*plugin, message, wParam, lParam, details);
  return true;
}

bool HostCommandRunner::SwitchNotification(const Command& command, UINT message) {
  // The last two arguments may be left out and then count as 0.
  std::uint32_t from = static_cast<std::uint32_t>(Arg(command, 0)), to = static_cast<std::uint32_t>(Arg(command, 1));
  std::uint32_t flags = command.args.size() > 2 ? static_cast<std::uint32_t>(Arg(command, 2)) : 0;
  std::uint32_t trigger = command.args.size() > 3 ? static_cast<std::uint32_t>(Arg(command, 3)) : 0;
  // Each value is one 16-bit half; the halves are sent as given, 65535 included.
  auto half = [](std::uint32_t v) { return v & 0xFFFFu; };
  // The first value goes in the low half, the second in the high: from=1 to=2 gives 0x00020001.
  // Masking keeps a negative value out of its neighbour's half, so -1 travels as 65535.
  LPARAM lParam = static_cast<LPARAM>(half(from) | half(to) << 16);
  WPARAM wParam = static_cast<WPARAM>(half(flags) | half(trigger) << 16);
  return Plain(command, message, wParam, lParam,
               " from=" + std::to_string(half(from)) + " to=" + std::to_string(half(to)) +
                   " flags=" + std::to_string(half(flags)) + " trigger=" + std::to_string(half(trigger)));
}

bool HostCommandRunner::Load(const Command& command) { return Plain(command, zelmik::NTF_LOAD, 0, 0, ""); }
bool HostCommandRunner::Configure(const Command& command) { return Plain(command, zelmik::NTF_CONFIGURE, 0, 0, ""); }
bool HostCommandRunner::Shutdown(const Command& command) {
  Plugin* plugin = state_.plugins.Target(command.plugin);
  // Announced before the notification goes out, since the plugin may end while handling it and the
  // launcher must by then expect the exit. A missing plugin is not reported here because Plain
  // does so below.
  if (plugin) launcher_.ExpectExit(plugin->processId);
  return Plain(command, zelmik::NTF_SHUTDOWN, 0, 0, "");
}
bool HostCommandRunner::Switching(const Command& command) { return SwitchNotification(command, zelmik::NTF_SWITCHING); }
bool HostCommandRunner::Switched(const Command& command) {
  // The host has switched before it says so: a plugin that asks for the
  // current desktop from its handler hears the new one.
  const std::int32_t to = Arg(command, 1);
  // A number that is no desktop leaves the state alone, yet the notification is still sent with
  // it, so a script can try a plugin with odd values.
  if (state_.IsDesktop(to) && state_.current != to) {
    state_.current = to;
    transcript_.Note("current desktop now " + std::to_string(to));
  }
  return SwitchNotification(command, zelmik::NTF_SWITCHED);
}
bool HostCommandRunner::SwitchRequest(const Command& command) {
  return SwitchNotification(command, zelmik::NTF_SWITCHREQUEST);
}
bool HostCommandRunner::Hotkey(const Command& command) {
  return Plain(command, zelmik::NTF_HOTKEY, static_cast<WPARAM>(Arg(command, 0)), 0, " id=" + command.args[0]);
}
bool HostCommandRunner::Menu(const Command& command) {
  return Plain(command, zelmik::NTF_MENUCOMMAND, static_cast<WPARAM>(Arg(command, 0)), 0, " id=" + command.args[0]);
}
bool HostCommandRunner::DesktopCount(const Command& command) {
  return Plain(command, zelmik::NTF_DESKTOPCOUNTCHANGED, static_cast<WPARAM>(Arg(command, 0)), 0,
               " count=" + std::to_string(Arg(command, 0)));
}
bool HostCommandRunner::Power(const Command& command) {
  // Taken as unsigned so that widening to 64 bits fills with zeros: -1 is sent as 0xFFFFFFFF, the
  // same value that Hex32 prints.
  auto w = static_cast<std::uint32_t>(Arg(command, 0)), l = static_cast<std::uint32_t>(Arg(command, 1));
  return Plain(command, zelmik::NTF_POWEREVENT, w, static_cast<LPARAM>(l),
               " wParam=" + Hex32(w) + " lParam=" + Hex32(l));
}
bool HostCommandRunner::Send(const Command& command) {
  auto message = static_cast<UINT>(Arg(command, 0));
  // Unsigned for the same reason as in Power: the transcript and the message then agree.
  auto w = static_cast<std::uint32_t>(Arg(command, 1)), l = static_cast<std::uint32_t>(Arg(command, 2));
  return Plain(command, message, w, static_cast<LPARAM>(l), " wParam=" + Hex32(w) + " lParam=" + Hex32(l));
}

bool HostCommandRunner::Option(const Command& command) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  std::int32_t id = Arg(command, 0), value = Arg(command, 1);
  notifier_.SendRecord(*plugin, zelmik::CD_OPTIONVALUE, wire::IntegerOptionValueRecord(id, value),
                       " id=" + std::to_string(id) + " integer=" + std::to_string(value));
  return true;
}

bool HostCommandRunner::OptionString(const Command& command) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  std::int32_t id = Arg(command, 0);
  notifier_.SendRecord(*plugin, zelmik::CD_OPTIONVALUE, wire::StringOptionValueRecord(id, command.args[1]),
                       " id=" + std::to_string(id) + " string=" + Quote(command.args[1]));
  return true;
}

bool HostCommandRunner::Record(const Command& command) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  wire::Bytes bytes;
  // Starts at 1 because argument 0 is the record's code. With no further arguments the record is
  // sent empty. All bytes are parsed before anything is sent, so a bad token sends nothing.
  if (!HexToBytes(command.args, 1, bytes)) {
    transcript_.Failure(command.text + ": the bytes must be pairs of hex digits");
    return false;
  }
  auto code = static_cast<std::uint32_t>(Arg(command, 0));
  notifier_.SendRecord(*plugin, code, bytes, " bytes=" + HexBytes(bytes));
  return true;
}

bool HostCommandRunner::Lock(const Command& command) { return SessionChange(command, 7); }
bool HostCommandRunner::Unlock(const Command& command) { return SessionChange(command, 8); }
bool HostCommandRunner::Session(const Command& command) {
  return SessionChange(command, static_cast<std::uint32_t>(Arg(command, 0)));
}

bool HostCommandRunner::Desktops(const Command& command) {
  // Replaces the list only: the current desktop stays as it was and no plugin is notified. A
  // script that wants the plugin told sends DesktopCount as well.
  state_.desktops = SplitNames(command.args[0]);
  transcript_.Note("desktops now " + std::to_string(state_.desktops.size()));
  return true;
}

bool HostCommandRunner::Current(const Command& command) {
  // Sets the state without a notification and without the IsDesktop test that Switched makes.
  state_.current = Arg(command, 0);
  transcript_.Note("current desktop now " + std::to_string(state_.current));
  return true;
}

std::vector<HWND> HostCommandRunner::FormWindows(const Command& command, std::string& why) {
  // An explicit handle skips the search altogether, so it needs neither a title nor a connected
  // plugin; SessionChange checks whether the window exists.
  if (command.hwnd) return {reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*command.hwnd))};
  const std::string& title = command.title ? *command.title : options_.formTitle;
  if (title.empty()) {
    why = "which window? Give the plugin's window title (--form-title TITLE, or title=\"...\"), or hwnd=0x...";
    return {};
  }
  DWORD processId = 0;
  // The launcher's latest process stands in only when the command names no plugin, which reaches a
  // window before its plugin has connected. A numbered plugin that is not found leaves 0, so the
  // command fails and does not act on another process.
  if (Plugin* plugin = state_.plugins.Target(command.plugin)) processId = plugin->processId;
  else if (!command.plugin) processId = launcher_.LatestProcessId();
  WindowSearch search{processId, &title, {}, {}};
  if (processId != 0) EnumWindows(&CheckTopLevel, reinterpret_cast<LPARAM>(&search));
  // The reason separates three cases: no process, a process without top-level windows, and one
  // whose windows have other titles, which are then listed to help correct the script.
  if (search.found.empty())
    why = "no window titled " + Quote(title) + " in the plugin's process" +
          (processId == 0          ? std::string(" (no plugin process)")
           : search.others.empty() ? std::string(", which has no top-level window")
                                   : "; its top-level windows: " + search.others);
  return search.found;
}

bool HostCommandRunner::SessionChange(const Command& command, std::uint32_t code) {
  std::string why;
  std::vector<HWND> windows = FormWindows(command, why);
  if (windows.empty()) {
    transcript_.Failure(command.text + ": " + why);
    return false;
  }
  DWORD session = 0;
  // lParam of this message carries a session ID; the host's own is used, and it stays 0 if the
  // query fails.
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  // Every window with the title gets the message, one after another, each with its own Sent and
  // Answer lines.
  for (HWND window : windows) {
    std::string what = "WM_WTSSESSION_CHANGE hwnd=" + HexHandle(window) + " code=" + std::to_string(code) + " " +
                       SessionEventName(code);
    transcript_.Sent(what);
    // A window may have gone since the search, or while an earlier one handled its message. That
    // is recorded as an answer of 0, and the command still counts as carried out.
    if (!IsWindow(window)) {
      transcript_.Answer(what + " -> 0 (no such window)");
      continue;
    }
    // SendMessage returns only once the plugin's window procedure has, so the answer is the
    // handler's own result and the host's thread waits for it.
    LRESULT result = SendMessageA(window, kSessionChange, code, static_cast<LPARAM>(session));
    transcript_.Answer(what + " -> " + std::to_string(static_cast<std::int32_t>(result)));
  }
  return true;
}

}  // namespace hostsim
