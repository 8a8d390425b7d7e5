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

  // Prints `what` (and, with --verbose, `raw`), sends, and prints the answer.
  LRESULT Notify(Plugin& plugin, UINT message, WPARAM wParam, LPARAM lParam, const std::string& what,
                 const std::string& raw = {});
  // A WM_COPYDATA record from the host window.
  LRESULT SendRecord(Plugin& plugin, std::uint32_t code, const zelmik::wire::Bytes& bytes, const std::string& what,
                     const std::string& raw = {});
  LRESULT SendOptionValue(Plugin& plugin, const zelmik::wire::Bytes& record, const std::string& what);
  // The stored values of a plugin's options, as the answer to its MSG_LOADSETTINGS.
  void SendStoredOptions(std::int32_t pluginNumber);

 private:
  HostState& state_;
  const HWND& hostWindow_;
};

}  // namespace hostsim
