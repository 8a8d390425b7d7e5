// What the simulated host knows: the plugins that connected to it, its
// desktops, the plugins' options and the switching exceptions. Only the
// host's window thread touches it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "Plugins.h"
#include "RequestLog.h"
#include "SettingsStore.h"
#include "Transcript.h"

namespace hostsim {

// Ways in which --check makes the host misbehave, or watches it.
struct TestHooks {
  // Each text answer, in turn, is answered with the next of these counts
  // over a reply block filled with 'A' and no terminating byte.
  std::vector<std::int32_t> hostileCounts;
  std::size_t nextHostile = 0;
  std::int32_t textRequests = 0;  // text requests served
  // A request from this plugin gets an NTF_SHUTDOWN nested in it: the next
  // one once shutdownSkip requests have gone by.
  std::optional<std::int32_t> shutdownInside;
  int shutdownSkip = 0;
  std::string shutdownSentDuring;  // the request in which it was sent; empty: not yet
};

struct HostState {
  HostState(const Options& options, Transcript& transcript);

  // The settings file of --settings: read once at start, written on every MSG_SAVESETTINGS.
  void LoadSettingsFile();
  void SaveSettingsFile();
  bool IsDesktop(std::int32_t desktop) const {
    return desktop >= 1 && desktop <= static_cast<std::int32_t>(desktops.size());
  }

  const Options& options;
  Transcript& transcript;
  Plugins plugins;
  SettingsStore settings;
  std::vector<std::string> desktops;
  std::int32_t current;
  std::map<HWND, std::int32_t> switchingExceptions;
  RequestLog requests;  // every request as the host took it, for --check
  TestHooks hooks;
};

}  // namespace hostsim
