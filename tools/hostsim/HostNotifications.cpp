// What the host sends: notifications to a plugin's connector window, option
// values, and the session messages that Windows would send to the plugin's
// form. Everything is sent with SendMessage from the window thread, as the
// real host does, so the plugin's requests made while it handles one arrive
// nested and are served at once.
#include "Format.h"
#include "HostWindow.h"
#include "zelmik/Protocol.h"

namespace hostsim {
namespace {

namespace wire = zelmik::wire;

constexpr UINT kSessionChange = 0x2B1;  // WM_WTSSESSION_CHANGE

// Only the transcript uses this name. A code outside 1 to 9 is still sent with its own number and
// is just printed as "other".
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

// The argument must exist and be a valid integer before this is called, because the parse result
// is dereferenced without a test. The value is narrowed to 32 bits, so callers that need an
// unsigned value cast it back.
std::int32_t Arg(const Command& command, std::size_t index) {
  return static_cast<std::int32_t>(*ParseInteger(command.args[index]));
}

// Hex byte tokens ("01", "0100FF") to bytes; false on anything else.
bool HexToBytes(const std::vector<std::string>& tokens, std::size_t first, wire::Bytes& bytes) {
  // Tokens are read one by one and a pair cannot span two of them: "0100FF" gives the bytes 1, 0,
  // 255, while "0" followed by "1" is refused. No tokens at all give an empty record and true.
  // After a failure, bytes keeps what was read before the bad token.
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token.size() % 2 != 0) return false;
    for (std::size_t j = 0; j < token.size(); j += 2) {
      // The "0x" prefix makes the two characters read as hex, so "10" becomes 16 and not ten.
      auto value = ParseInteger("0x" + token.substr(j, 2));
      if (!value) return false;
      bytes.push_back(static_cast<std::uint8_t>(*value));
    }
  }
  return true;
}

// Handed to EnumWindows through its LPARAM. The title is borrowed, so the string must outlive the
// enumeration.
struct WindowSearch {
  DWORD processId;
  const std::string* title;
  std::vector<HWND> found;
};

// Returns TRUE for a match as well, so the enumeration goes on and gathers every window of the
// process with that title. The comparison is exact and case-sensitive. The buffer holds 255
// characters and a terminator, so a longer title is cut and cannot match.
BOOL CALLBACK CheckTopLevel(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  if (owner == search->processId && *search->title == title) search->found.push_back(window);
  return TRUE;
}

}  // namespace

// Every message to a connector window goes through here. The Sent line is written before the send
// and the Answer line after it, so whatever the plugin asks for meanwhile is logged between the
// two. A vanished window gives 0, which only the transcript tells apart from a plugin that
// answered 0.
LRESULT HostWindow::Notify(Plugin& plugin, UINT message, WPARAM wParam, LPARAM lParam, const std::string& what,
                           const std::string& raw) {
  // Raw bytes come first, as they do for requests: the decoded line follows.
  if (options_.verbose && !raw.empty()) transcript_.Raw(raw);
  transcript_.Sent(what);
  if (!IsWindow(plugin.window)) {
    transcript_.Answer(what + " -> 0 (the plugin's window is gone)");
    return 0;
  }
  // Blocks until the plugin's window procedure returns. The plugin may disconnect in a nested
  // request, so the plugin object is not touched after this line.
  LRESULT result = SendMessageA(plugin.window, message, wParam, lParam);
  transcript_.Answer(what + " -> " + std::to_string(static_cast<std::int32_t>(result)));
  return result;
}

// The structure and the record need to live only for this call, since SendMessage returns after
// the plugin has handled them. The const_cast is there because COPYDATASTRUCT takes a non-const
// pointer; the receiver should treat the data as read-only.
LRESULT HostWindow::SendOptionValue(Plugin& plugin, const wire::Bytes& record, const std::string& what) {
  COPYDATASTRUCT data{zelmik::CD_OPTIONVALUE, static_cast<DWORD>(record.size()),
                      const_cast<std::uint8_t*>(record.data())};
  return Notify(plugin, WM_COPYDATA, reinterpret_cast<WPARAM>(hWnd_), reinterpret_cast<LPARAM>(&data), what,
                "dwData=" + std::to_string(zelmik::CD_OPTIONVALUE) + " cbData=" + std::to_string(record.size()) +
                    " bytes=" + HexBytes(record));
}

void HostWindow::SendStoredOptions(std::int32_t pluginNumber) {
  Plugin* plugin = plugins_.Find(pluginNumber);
  if (!plugin) return;  // disconnected before its values went out
  // A copy: the plugin may register or set options while its values arrive.
  const SettingsStore::Options options = settings_.Of(plugin->name);
  // Kept apart from the object, which may be gone after any send. The loop looks the plugin up
  // again by this number before each value and stops once it has disconnected.
  const std::int32_t number = plugin->number;
  for (const auto& [id, option] : options) {
    plugin = plugins_.Find(number);
    if (!plugin) return;
    // An option can be registered without having a value yet; there is nothing to send for it.
    if (!option.hasValue) continue;
    std::string what = "CD_OPTIONVALUE plugin=" + std::to_string(number) + " id=" + std::to_string(id);
    if (option.type == zelmik::OPT_STRING)
      SendOptionValue(*plugin, wire::StringOptionValueRecord(id, option.text), what + " string=" + Quote(option.text));
    else
      SendOptionValue(*plugin, wire::IntegerOptionValueRecord(id, option.integer),
                      what + " integer=" + std::to_string(option.integer));
  }
}

// The command's spec holds a pointer to the member function that carries it out, so that pointer
// must be set for each command that gets here. The result says whether the command could be
// carried out, not what the plugin answered.
bool HostWindow::Execute(const Command& command) { return (this->*command.spec->host)(command); }

// Writes the failure line itself, so callers just return false on null and add no second message.
Plugin* HostWindow::TargetOrReport(const Command& command) {
  Plugin* plugin = plugins_.Target(command.plugin);
  if (!plugin)
    transcript_.Failure(command.text + ": no connected plugin" +
                        (command.plugin ? " numbered " + std::to_string(*command.plugin) : std::string()));
  return plugin;
}

// True means that a target plugin was found. The plugin's answer, or a window that is already
// gone, shows only in the transcript.
bool HostWindow::Plain(const Command& command, UINT message, const std::string& name, WPARAM wParam, LPARAM lParam,
                       const std::string& details) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  Notify(*plugin, message, wParam, lParam, name + " plugin=" + std::to_string(plugin->number) + details,
         "wParam=" + Hex32(static_cast<std::uint32_t>(wParam)) + " lParam=" + Hex32(static_cast<std::uint32_t>(lParam)));
  return true;
}

// The first two arguments are required; flags and trigger are 0 when left out.
bool HostWindow::SwitchNotification(const Command& command, UINT message, const char* name) {
  std::uint32_t from = static_cast<std::uint32_t>(Arg(command, 0)), to = static_cast<std::uint32_t>(Arg(command, 1));
  std::uint32_t flags = command.args.size() > 2 ? static_cast<std::uint32_t>(Arg(command, 2)) : 0;
  std::uint32_t trigger = command.args.size() > 3 ? static_cast<std::uint32_t>(Arg(command, 3)) : 0;
  // Each value is one 16-bit half; the halves are sent as given, 65535 included.
  auto half = [](std::uint32_t v) { return v & 0xFFFFu; };
  // The low half is the desktop left and the high half the one entered: from 1 to 2 gives
  // 0x00020001. Masking first keeps a value such as -1 (sent as 65535) from spilling into the
  // other half.
  LPARAM lParam = static_cast<LPARAM>(half(from) | half(to) << 16);
  WPARAM wParam = static_cast<WPARAM>(half(flags) | half(trigger) << 16);
  return Plain(command, message, name, wParam, lParam,
               " from=" + std::to_string(half(from)) + " to=" + std::to_string(half(to)) +
                   " flags=" + std::to_string(half(flags)) + " trigger=" + std::to_string(half(trigger)));
}

bool HostWindow::Load(const Command& command) { return Plain(command, zelmik::NTF_LOAD, "NTF_LOAD", 0, 0, ""); }
bool HostWindow::Configure(const Command& command) {
  return Plain(command, zelmik::NTF_CONFIGURE, "NTF_CONFIGURE", 0, 0, "");
}
bool HostWindow::Shutdown(const Command& command) {
  return Plain(command, zelmik::NTF_SHUTDOWN, "NTF_SHUTDOWN", 0, 0, "");
}
bool HostWindow::Switching(const Command& command) {
  return SwitchNotification(command, zelmik::NTF_SWITCHING, "NTF_SWITCHING");
}
bool HostWindow::Switched(const Command& command) {
  return SwitchNotification(command, zelmik::NTF_SWITCHED, "NTF_SWITCHED");
}
bool HostWindow::SwitchRequest(const Command& command) {
  return SwitchNotification(command, zelmik::NTF_SWITCHREQUEST, "NTF_SWITCHREQUEST");
}
bool HostWindow::Hotkey(const Command& command) {
  return Plain(command, zelmik::NTF_HOTKEY, "NTF_HOTKEY", static_cast<WPARAM>(Arg(command, 0)), 0,
               " id=" + command.args[0]);
}
bool HostWindow::Menu(const Command& command) {
  return Plain(command, zelmik::NTF_MENUCOMMAND, "NTF_MENUCOMMAND", static_cast<WPARAM>(Arg(command, 0)), 0,
               " id=" + command.args[0]);
}
// Only tells the plugin a number. The host's own list stays as it is; Desktops changes that.
bool HostWindow::DesktopCount(const Command& command) {
  return Plain(command, zelmik::NTF_DESKTOPCOUNTCHANGED, "NTF_DESKTOPCOUNTCHANGED",
               static_cast<WPARAM>(Arg(command, 0)), 0, " count=" + std::to_string(Arg(command, 0)));
}
bool HostWindow::Power(const Command& command) {
  // Going through unsigned 32-bit values keeps 0x80000000 from being sign-extended when WPARAM and
  // LPARAM are 64 bits wide.
  auto w = static_cast<std::uint32_t>(Arg(command, 0)), l = static_cast<std::uint32_t>(Arg(command, 1));
  return Plain(command, zelmik::NTF_POWEREVENT, "NTF_POWEREVENT", w, static_cast<LPARAM>(l),
               " wParam=" + Hex32(w) + " lParam=" + Hex32(l));
}
bool HostWindow::Send(const Command& command) {
  auto message = static_cast<UINT>(Arg(command, 0));
  auto w = static_cast<std::uint32_t>(Arg(command, 1)), l = static_cast<std::uint32_t>(Arg(command, 2));
  return Plain(command, message, "message " + std::to_string(message), w, static_cast<LPARAM>(l),
               " wParam=" + Hex32(w) + " lParam=" + Hex32(l));
}

// Sends the value straight to the plugin without reading or changing the settings store, so a
// script can send an id or value that the store does not hold.
bool HostWindow::Option(const Command& command) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  std::int32_t id = Arg(command, 0), value = Arg(command, 1);
  SendOptionValue(*plugin, wire::IntegerOptionValueRecord(id, value),
                  "CD_OPTIONVALUE plugin=" + std::to_string(plugin->number) + " id=" + std::to_string(id) +
                      " integer=" + std::to_string(value));
  return true;
}

bool HostWindow::OptionString(const Command& command) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  std::int32_t id = Arg(command, 0);
  SendOptionValue(*plugin, wire::StringOptionValueRecord(id, command.args[1]),
                  "CD_OPTIONVALUE plugin=" + std::to_string(plugin->number) + " id=" + std::to_string(id) +
                      " string=" + Quote(command.args[1]));
  return true;
}

bool HostWindow::Record(const Command& command) {
  Plugin* plugin = TargetOrReport(command);
  if (!plugin) return false;
  wire::Bytes bytes;
  // All the bytes are parsed before anything is sent, so a bad digit means that the plugin
  // receives nothing.
  if (!HexToBytes(command.args, 1, bytes)) {
    transcript_.Failure(command.text + ": the bytes must be pairs of hex digits");
    return false;
  }
  auto code = static_cast<ULONG_PTR>(static_cast<std::uint32_t>(Arg(command, 0)));
  // With no byte arguments the record goes out with size 0 and a null data pointer.
  COPYDATASTRUCT data{code, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
  Notify(*plugin, WM_COPYDATA, reinterpret_cast<WPARAM>(hWnd_), reinterpret_cast<LPARAM>(&data),
         "record " + std::to_string(code) + " plugin=" + std::to_string(plugin->number) + " bytes=" + HexBytes(bytes));
  return true;
}

// The session commands go to the plugin's form, not to its connector window, so they can work
// before any plugin has connected.
bool HostWindow::Lock(const Command& command) { return SessionChange(command, 7); }
bool HostWindow::Unlock(const Command& command) { return SessionChange(command, 8); }
bool HostWindow::Session(const Command& command) {
  return SessionChange(command, static_cast<std::uint32_t>(Arg(command, 0)));
}

// Replaces the whole list without notifying any plugin; a script that wants the plugin told sends
// DesktopCount as well.
bool HostWindow::Desktops(const Command& command) {
  desktops_ = SplitNames(command.args[0]);
  transcript_.Note("desktops now " + std::to_string(desktops_.size()));
  return true;
}

bool HostWindow::Current(const Command& command) {
  current_ = Arg(command, 0);
  transcript_.Note("current desktop now " + std::to_string(current_));
  return true;
}

// A handle given in the command is used as it is, with no check of title or process. Otherwise the
// process comes from the target plugin, or from the latest launched one if the command names no
// plugin. A named plugin that is not connected gives an empty list instead of falling back to
// another process.
std::vector<HWND> HostWindow::FormWindows(const Command& command) {
  if (command.hwnd) return {reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*command.hwnd))};
  DWORD processId = 0;
  if (Plugin* plugin = plugins_.Target(command.plugin)) processId = plugin->processId;
  else if (!command.plugin) processId = launcher_.LatestProcessId();
  if (processId == 0) return {};
  WindowSearch search{processId, &options_.formTitle, {}};
  EnumWindows(&CheckTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool HostWindow::SessionChange(const Command& command, std::uint32_t code) {
  std::vector<HWND> windows = FormWindows(command);
  if (windows.empty()) {
    transcript_.Failure(command.text + ": no window titled " + Quote(options_.formTitle) + " in the plugin's process");
    return false;
  }
  // The message carries the simulator's own session id in lParam; it stays 0 if the lookup fails.
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  for (HWND window : windows) {
    std::string what = "WM_WTSSESSION_CHANGE hwnd=" + HexHandle(window) + " code=" + std::to_string(code) + " " +
                       SessionEventName(code);
    transcript_.Sent(what);
    // The list was made before the first send, and handling one message may destroy a later
    // window, so each is tested just before its turn. A missing one is logged and skipped, and the
    // command still succeeds.
    if (!IsWindow(window)) {
      transcript_.Answer(what + " -> 0 (no such window)");
      continue;
    }
    LRESULT result = SendMessageA(window, kSessionChange, code, static_cast<LPARAM>(session));
    transcript_.Answer(what + " -> " + std::to_string(static_cast<std::int32_t>(result)));
  }
  return true;
}

}  // namespace hostsim
