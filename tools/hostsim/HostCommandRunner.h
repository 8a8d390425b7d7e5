// Carries out the script's host commands on the host's window thread: the
// notifications and records that the host sends, the session messages that
// Windows would send to the plugin's form, the user's side of the plugin's
// dialog (HostDialog.cpp) and of any control of its windows
// (HostControls.cpp), and changes to the host's desktops.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Commands.h"
#include "HostState.h"
#include "Launcher.h"
#include "Notifier.h"
#include "Script.h"

namespace hostsim {

class HostCommandRunner : private HostCommands {
 public:
  HostCommandRunner(HostState& state, Notifier& notifier, Launcher& launcher)
      : state_(state),
        transcript_(state.transcript),
        options_(state.options),
        notifier_(notifier),
        launcher_(launcher) {}

  // False when the command could not be carried out; the transcript says why.
  bool Execute(const Command& command) { return (this->*command.entry->host)(command); }

 private:
  // The plugin the command names, or the latest connected one; null, reported, when there is none.
  Plugin* TargetOrReport(const Command& command);
  bool Plain(const Command& command, UINT message, WPARAM wParam, LPARAM lParam, const std::string& details);
  bool SwitchNotification(const Command& command, UINT message);
  bool SessionChange(const Command& command, std::uint32_t code);
  // The plugin's windows that a session or dialog command means: hwnd= when
  // given, else the top-level windows of the plugin's process titled title=
  // or --form-title. None, with `why` set, when there is no such window.
  std::vector<HWND> FormWindows(const Command& command, std::string& why);
  // The plugin's dialog (its first form window); null, reported, when there is none, or when
  // `mustShow` and it is hidden.
  HWND DialogOrReport(const Command& command, bool mustShow);

  bool Load(const Command& command) override;
  bool Configure(const Command& command) override;
  bool Shutdown(const Command& command) override;
  bool Switching(const Command& command) override;
  bool Switched(const Command& command) override;
  bool SwitchRequest(const Command& command) override;
  bool Hotkey(const Command& command) override;
  bool Menu(const Command& command) override;
  bool DesktopCount(const Command& command) override;
  bool Power(const Command& command) override;
  bool Send(const Command& command) override;
  bool Option(const Command& command) override;
  bool OptionString(const Command& command) override;
  bool Record(const Command& command) override;
  bool Lock(const Command& command) override;
  bool Unlock(const Command& command) override;
  bool Session(const Command& command) override;
  bool Desktops(const Command& command) override;
  bool Current(const Command& command) override;
  bool DialogShow(const Command& command) override;
  bool DialogSelect(const Command& command) override;
  bool DialogOk(const Command& command) override;
  bool DialogClose(const Command& command) override;
  bool SetText(const Command& command) override;
  bool Pick(const Command& command) override;
  bool Check(const Command& command) override;
  bool Click(const Command& command) override;
  bool ControlShow(const Command& command) override;
  bool ExpectControl(const Command& command) override;
  // The control the command names in the plugin's window; null, reported,
  // when there is none, or more than one, or when `mustAct` and it cannot be
  // used (its window hidden, or the control disabled).
  HWND ControlOrReport(const Command& command, bool mustAct);

  HostState& state_;
  Transcript& transcript_;
  const Options& options_;
  Notifier& notifier_;
  Launcher& launcher_;
};

}  // namespace hostsim
