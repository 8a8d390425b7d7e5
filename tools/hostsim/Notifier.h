// What the host sends to a plugin's connector window: notifications and
// records. Everything is sent with SendMessage from the window thread, as the
// real host does, so the plugin's requests made while it handles one arrive
// nested and are served at once. Each message is printed with its answer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "HostState.h"
#include "zelmik/HostWire.h"

namespace hostsim {

class Notifier {
 public:
  // `hostWindow`: the host's window, as it is when a message is sent.
  Notifier(HostState& state, const HWND& hostWindow) : state_(state), hostWindow_(hostWindow) {}

  // Prints the message's line (its name, the plugin, then `details`; with
  // --verbose its parameters before it), sends, and prints the answer.
  LRESULT Notify(Plugin& plugin, UINT message, WPARAM wParam, LPARAM lParam, const std::string& details = {});
  // A WM_COPYDATA record from the host window, printed as Notify prints
  // (with --verbose its bytes before it).
  LRESULT SendRecord(Plugin& plugin, std::uint32_t code, const zelmik::wire::Bytes& bytes,
                     const std::string& details = {});
  // The stored values of a plugin's options, as the answer to its MSG_LOADSETTINGS.
  void SendStoredOptions(std::int32_t pluginNumber);

 private:
  LRESULT Send(Plugin& plugin, const std::string& line, const std::string& raw, UINT message, WPARAM wParam,
               LPARAM lParam);

  HostState& state_;
  const HWND& hostWindow_;
};

}  // namespace hostsim
