#include "Commands.h"

#include <algorithm>

namespace hostsim {
namespace {

using A = Arguments;
using S = ScriptCommands;
using H = HostCommands;

constexpr CommandEntry kCommands[] = {
    {"start", "PATH [ARGS...]", A::Launch, 1, kAnyNumber, &S::Start, nullptr, false,
     "starts a plugin process (quote a path with spaces)"},
    {"load", "", A::Words, 0, 0, nullptr, &H::Load, true, "NTF_LOAD"},
    {"configure", "", A::Words, 0, 0, nullptr, &H::Configure, true, "NTF_CONFIGURE"},
    {"shutdown", "", A::Words, 0, 0, nullptr, &H::Shutdown, true, "NTF_SHUTDOWN"},
    {"switching", "FROM TO [FLAGS TRIGGER]", A::Switch, 2, 4, nullptr, &H::Switching, true,
     "NTF_SWITCHING with lParam FROM + TO<<16, wParam FLAGS + TRIGGER<<16 (each value one 16-bit half, up to 65535)"},
    {"switched", "FROM TO [FLAGS TRIGGER]", A::Switch, 2, 4, nullptr, &H::Switched, true,
     "NTF_SWITCHED, values as for switching"},
    {"switchrequest", "FROM TO [FLAGS TRIGGER]", A::Switch, 2, 4, nullptr, &H::SwitchRequest, true,
     "NTF_SWITCHREQUEST, values as for switching; the answer is printed"},
    {"hotkey", "ID", A::Numbers, 1, 1, nullptr, &H::Hotkey, true, "NTF_HOTKEY with wParam ID"},
    {"menu", "ID", A::Numbers, 1, 1, nullptr, &H::Menu, true, "NTF_MENUCOMMAND with wParam ID"},
    {"desktopcount", "N", A::Numbers, 1, 1, nullptr, &H::DesktopCount, true,
     "NTF_DESKTOPCOUNTCHANGED with wParam N (the host's own list is not changed: see desktops)"},
    {"power", "WPARAM LPARAM", A::Numbers, 2, 2, nullptr, &H::Power, true, "NTF_POWEREVENT"},
    {"send", "MSG WPARAM LPARAM", A::Numbers, 3, 3, nullptr, &H::Send, true,
     "any plain message to the plugin's window"},
    {"option", "ID VALUE", A::Numbers, 2, 2, nullptr, &H::Option, true,
     "an integer CD_OPTIONVALUE record (1907) for the plugin, wParam the host window"},
    {"option-string", "ID TEXT", A::NumberAndText, 2, 2, nullptr, &H::OptionString, true,
     "a string option-value record (the text and one terminating byte)"},
    {"record", "CODE HEX...", A::Record, 1, kAnyNumber, nullptr, &H::Record, true,
     "any WM_COPYDATA record, bytes as hex pairs (record 1907 01 01000000)"},
    {"lock", "", A::Words, 0, 0, nullptr, &H::Lock, true,
     "WM_WTSSESSION_CHANGE with wParam 7 to the plugin's form window (found by --form-title in the plugin's process; "
     "hwnd=0x... names a window instead)"},
    {"unlock", "", A::Words, 0, 0, nullptr, &H::Unlock, true, "WM_WTSSESSION_CHANGE with wParam 8, as lock"},
    {"session", "CODE", A::Numbers, 1, 1, nullptr, &H::Session, true, "WM_WTSSESSION_CHANGE with wParam CODE, as lock"},
    {"desktops", "LIST", A::Words, 1, 1, nullptr, &H::Desktops, false,
     "changes the host's desktops, as --desktops (nothing is sent)"},
    {"current", "N", A::Numbers, 1, 1, nullptr, &H::Current, false,
     "changes the host's current desktop (nothing is sent)"},
    {"dialog-show", "", A::Words, 0, 0, nullptr, &H::DialogShow, true,
     "prints the plugin's dialog: visible, selected entry, the list's entries"},
    {"dialog-select", "K", A::Numbers, 1, 1, nullptr, &H::DialogSelect, true,
     "plays the user: picks entry K of the dialog's drop-down list"},
    {"dialog-ok", "", A::Words, 0, 0, nullptr, &H::DialogOk, true, "plays the user: presses the dialog's OK button"},
    {"dialog-close", "", A::Words, 0, 0, nullptr, &H::DialogClose, true,
     "plays the user: closes the dialog with the close box"},
    {"wait-for", "PATTERN [MS]", A::Pattern, 0, 0, &S::WaitFor, nullptr, false,
     "waits until a line of the transcript matches: any line but raw values and the script's own failure reports"},
    {"expect", "PATTERN [MS]", A::Pattern, 0, 0, &S::Expect, nullptr, false,
     "the next received line (a request or a \"! \" line; >, < and # lines are passed over) must match"},
    {"expect-none", "PATTERN [MS]", A::Pattern, 0, 0, &S::ExpectNone, nullptr, false,
     "fails as soon as a received line matching PATTERN arrives within MS"},
    {"wait-exit", "[MS]", A::Numbers, 0, 1, &S::WaitExit, nullptr, false,
     "waits until the most recently started plugin process has exited; prints its exit code"},
    {"sleep", "MS", A::Numbers, 1, 1, &S::Sleep, nullptr, false, "waits MS milliseconds"},
    {"echo", "TEXT", A::Text, 0, 0, &S::Echo, nullptr, false, "prints \"# TEXT\""},
    {"quit", "", A::Words, 0, 0, &S::Quit, nullptr, false, "ends the script here"},
};

constexpr bool EveryCommandHasOneHandler() {
  for (const auto& command : kCommands)
    if ((command.script == nullptr) == (command.host == nullptr)) return false;
  return true;
}
static_assert(EveryCommandHasOneHandler(), "each command needs exactly one handler");

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

const CommandEntry* FindCommand(std::string_view name) {
  for (const auto& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

std::string CommandUsage() {
  std::size_t width = 0;
  for (const auto& command : kCommands) width = std::max(width, command.name.size() + 1 + command.synopsis.size());
  std::string out = "commands (one per line; host commands take plugin=N):\n";
  for (const auto& command : kCommands) {
    std::string line = "  ";
    line.append(command.name);
    if (!command.synopsis.empty()) line.append(" ").append(command.synopsis);
    line.resize(width + 4, ' ');
    out.append(line).append(command.help).append("\n");
  }
  return out;
}

}  // namespace hostsim
