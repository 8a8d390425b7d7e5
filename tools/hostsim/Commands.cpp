/*
 * Holds the simulator's command table and the lookups and help text built on it. A command's name
 * leads through FindCommand to its entry, whose argument kind and count limits describe the rest
 * of the line and whose one non-null member pointer is the handler to call on a ScriptCommands or
 * a HostCommands object. Two compile-time checks keep each entry's handler and its help heading in
 * agreement, so a caller can choose the side by testing which pointer is set. CommandUsage walks
 * the same table, so the printed help follows from the entries that are looked up. The table is
 * constant and nothing here keeps other state.
 */
#include "Commands.h"

#include <algorithm>

#include "Format.h"

namespace hostsim {
namespace {

using A = Arguments;
using S = ScriptCommands;
using H = HostCommands;
using P = Plays;

// The values are positional, in the order of CommandEntry's members: name, synopsis, argument
// kind, least and greatest count, script handler, host handler, forPlugin, help, plays. The two
// counts do not cover everything the synopsis shows. For the control kinds the CONTROL is left
// out, so pick with "CONTROL K" has 1, 1; for the pattern kinds the pattern is left out too, so
// expect-control has 0, 0. For the switching commands 2 to 4 would also admit three values; it is
// the Switch kind that stands for either two or four. Row order matters to the help, which keeps
// it within a heading.
constexpr CommandEntry kCommands[] = {
    {"start", "PATH [ARGS...]", A::Launch, 1, kAnyNumber, &S::Start, nullptr, false,
     "starts a plugin process (quote a path with spaces)", P::Script},
    {"load", "", A::Words, 0, 0, nullptr, &H::Load, true, "NTF_LOAD", P::HostSends},
    {"configure", "", A::Words, 0, 0, nullptr, &H::Configure, true, "NTF_CONFIGURE", P::HostSends},
    {"shutdown", "", A::Words, 0, 0, nullptr, &H::Shutdown, true, "NTF_SHUTDOWN", P::HostSends},
    {"switching", "FROM TO [FLAGS TRIGGER]", A::Switch, 2, 4, nullptr, &H::Switching, true,
     "NTF_SWITCHING with lParam FROM + TO<<16, wParam FLAGS + TRIGGER<<16 (each value one 16-bit half, up to 65535)",
     P::HostSends},
    {"switched", "FROM TO [FLAGS TRIGGER]", A::Switch, 2, 4, nullptr, &H::Switched, true,
     "NTF_SWITCHED, values as for switching; TO becomes the host's current desktop first, as after a real switch",
     P::HostSends},
    {"switchrequest", "FROM TO [FLAGS TRIGGER]", A::Switch, 2, 4, nullptr, &H::SwitchRequest, true,
     "NTF_SWITCHREQUEST, values as for switching; the answer is printed", P::HostSends},
    {"hotkey", "ID", A::Numbers, 1, 1, nullptr, &H::Hotkey, true, "NTF_HOTKEY with wParam ID", P::HostSends},
    {"menu", "ID", A::Numbers, 1, 1, nullptr, &H::Menu, true, "NTF_MENUCOMMAND with wParam ID", P::HostSends},
    {"desktopcount", "N", A::Numbers, 1, 1, nullptr, &H::DesktopCount, true,
     "NTF_DESKTOPCOUNTCHANGED with wParam N (the host's own list is not changed: see desktops)", P::HostSends},
    {"power", "WPARAM LPARAM", A::Numbers, 2, 2, nullptr, &H::Power, true, "NTF_POWEREVENT", P::HostSends},
    {"send", "MSG WPARAM LPARAM", A::Numbers, 3, 3, nullptr, &H::Send, true, "any plain message to the plugin's window",
     P::HostSends},
    {"option", "ID VALUE", A::Numbers, 2, 2, nullptr, &H::Option, true,
     "an integer CD_OPTIONVALUE record (1907) for the plugin, wParam the host window", P::HostSends},
    {"option-string", "ID TEXT", A::NumberAndText, 2, 2, nullptr, &H::OptionString, true,
     "a string option-value record (the text and one terminating byte): option-string 2 Call Bob", P::HostSends},
    {"record", "CODE HEX...", A::Record, 1, kAnyNumber, nullptr, &H::Record, true,
     "any WM_COPYDATA record, bytes as hex pairs (record 1907 01 01000000)", P::HostSends},
    {"lock", "", A::Words, 0, 0, nullptr, &H::Lock, true,
     "WM_WTSSESSION_CHANGE with wParam 7 (a lock) and the session's number, as Windows sends it to a window "
     "registered for session notifications",
     P::Windows},
    {"unlock", "", A::Words, 0, 0, nullptr, &H::Unlock, true, "WM_WTSSESSION_CHANGE with wParam 8, as lock",
     P::Windows},
    {"session", "CODE", A::Numbers, 1, 1, nullptr, &H::Session, true, "WM_WTSSESSION_CHANGE with wParam CODE, as lock",
     P::Windows},
    {"desktops", "LIST", A::Text, 1, 1, nullptr, &H::Desktops, false,
     "changes the host's desktops, as --desktops (nothing is sent)", P::HostState},
    {"current", "N", A::Numbers, 1, 1, nullptr, &H::Current, false,
     "changes the host's current desktop (nothing is sent)", P::HostState},
    {"dialog-show", "", A::Words, 0, 0, nullptr, &H::DialogShow, true,
     "prints the plugin's dialog: visible, selected entry, the list's entries", P::PluginWindow},
    {"dialog-select", "K", A::Numbers, 1, 1, nullptr, &H::DialogSelect, true,
     "plays the user: picks entry K (from 0, as pick) of the dialog's drop-down list", P::PluginWindow},
    {"dialog-ok", "", A::Words, 0, 0, nullptr, &H::DialogOk, true, "plays the user: presses the dialog's OK button",
     P::PluginWindow},
    {"dialog-close", "", A::Words, 0, 0, nullptr, &H::DialogClose, true,
     "plays the user: closes the dialog with the close box", P::PluginWindow},
    {"set-text", "CONTROL TEXT", A::ControlAndText, 1, 1, nullptr, &H::SetText, true,
     "plays the user: replaces the text of an edit control with TEXT, as typing over it does (the edit tells its "
     "window: EN_CHANGE)",
     P::PluginControls},
    {"pick", "CONTROL K", A::Control, 1, 1, nullptr, &H::Pick, true,
     "plays the user: picks entry K of a combo box or list box, and tells its window as a click on the entry does "
     "(CBN_SELCHANGE; LBN_SELCHANGE when the list has LBS_NOTIFY); K must be an entry",
     P::PluginControls},
    {"check", "CONTROL [STATE]", A::Control, 0, 1, nullptr, &H::Check, true,
     "plays the user: clicks a check box until it shows STATE: 1 checked (the default), 0 not, 2 indeterminate",
     P::PluginControls},
    {"click", "CONTROL", A::Control, 0, 0, nullptr, &H::Click, true, "plays the user: clicks a button (BM_CLICK)",
     P::PluginControls},
    {"control-show", "CONTROL", A::Control, 0, 0, nullptr, &H::ControlShow, true,
     "prints the control's state: ID, class, text, enabled, visible, and the check box's state or the list's "
     "selection and entries",
     P::PluginControls},
    {"expect-control", "CONTROL PATTERN", A::ControlAndPattern, 0, 0, nullptr, &H::ExpectControl, true,
     "the control's state, as control-show prints it after \"control \", must match PATTERN now", P::PluginControls},
    {"wait-for", "PATTERN [MS]", A::Pattern, 0, 0, &S::WaitFor, nullptr, false,
     "waits until a line of the transcript matches: any line but raw values and the script's own failure reports",
     P::Script},
    {"expect", "PATTERN [MS]", A::Pattern, 0, 0, &S::Expect, nullptr, false,
     "the next received line (a request or a \"! \" line; >, < and # lines are passed over) must match", P::Script},
    {"expect-none", "PATTERN [MS]", A::Pattern, 0, 0, &S::ExpectNone, nullptr, false,
     "fails as soon as a received line matching PATTERN arrives within MS", P::Script},
    {"wait-exit", "[MS]", A::Numbers, 0, 1, &S::WaitExit, nullptr, false,
     "waits until the most recently started plugin process has exited; prints its exit code", P::Script},
    {"sleep", "MS", A::Numbers, 1, 1, &S::Sleep, nullptr, false, "waits MS milliseconds", P::Script},
    {"echo", "TEXT", A::Text, 0, 1, &S::Echo, nullptr, false, "prints \"# TEXT\"", P::Script},
    {"quit", "", A::Words, 0, 0, &S::Quit, nullptr, false, "ends the script here", P::Script},
};

// Comparing the two null tests rejects both kinds of mistake at once: with no handler it is true
// == true, with two handlers false == false, and either makes the function return false. Being
// constexpr, it can run in the static_assert below, so a bad row stops the build instead of
// leaving a null member pointer to be called.
constexpr bool EveryCommandHasOneHandler() {
  for (const auto& command : kCommands)
    if ((command.script == nullptr) == (command.host == nullptr)) return false;
  return true;
}
static_assert(EveryCommandHasOneHandler(), "each command needs exactly one handler");
// The script's own commands are listed as such, and no host command among them.
constexpr bool ScriptCommandsAreTheScripts() {
  // Tests both directions: a script handler under another heading fails, and so does a host
  // handler under Plays::Script. The second case also catches a host row whose last value was left
  // out, because CommandEntry's plays defaults to Plays::Script.
  for (const auto& command : kCommands)
    if ((command.script != nullptr) != (command.plays == Plays::Script)) return false;
  return true;
}
static_assert(ScriptCommandsAreTheScripts(), "a command is the script's exactly when the script thread runs it");

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. It points at
// static storage and stays valid for the whole run; callers own nothing.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// A linear search for the exact, case-sensitive name: "option" does not find "option-string", and
// a prefix or an empty name finds nothing. The first match wins, and neither static_assert looks
// for duplicate names, so a second row with the same name would compile and never be found here.
const CommandEntry* FindCommand(std::string_view name) {
  // The loop variable must stay a reference: its address is returned, and the address of a copy
  // would dangle once the loop ended.
  for (const auto& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// Makes two kinds of pass over the table: one to measure the widest name and synopsis, then one
// per heading to print the rows that belong to it.
std::string CommandUsage() {
  struct Heading {
    Plays plays;
    const char* text;
  };
  // The order here is the order of the sections in the help. A new Plays value needs a row here as
  // well: commands under a value without one would be dropped from the help silently, as no
  // compile-time check compares this list with the enum.
  static constexpr Heading kHeadings[] = {
      {Plays::HostSends, "The host: what it sends to a plugin, any plugin (plugin=N, or the latest)"},
      {Plays::HostState, "The host's own state: nothing is sent"},
      {Plays::Windows,
       "Windows: session messages to a window of the plugin, named by title=\"...\" or --form-title, or by hwnd=0x..."},
      {Plays::PluginWindow,
       "The user, at a particular plugin's dialog (a drop-down list and an OK button), named as for the session "
       "messages"},
      {Plays::PluginControls,
       "The user, at any control of a plugin's window: CONTROL is id=N, or class=NAME and/or text=\"...\"; the "
       "window is named as for the session messages"},
      {Plays::Script, "The script: processes, waits and expectations"},
  };
  // The width is taken over the whole table, not per heading, so that one column fits all
  // sections. The 1 is the blank between name and synopsis: "switchrequest" with its synopsis
  // gives 13 + 1 + 23 = 37, the widest row at present, while "load", with an empty synopsis, still
  // counts 4 + 1 + 0 = 5.
  std::size_t width = 0;
  for (const auto& command : kCommands) width = std::max(width, command.name.size() + 1 + command.synopsis.size());
  std::string out = "commands (one per line):\n";
  for (const Heading& heading : kHeadings) {
    out.append(heading.text).append(":\n");
    for (const auto& command : kCommands) {
      // Rows of one heading need not be adjacent in the table: start is its first row, yet it is
      // printed under the last heading, ahead of wait-for.
      if (command.plays != heading.plays) continue;
      out.append(UsageRow(command.name, command.synopsis, command.help, width));
    }
  }
  return out;
}

}  // namespace hostsim
