// Resumora: switches the Zelmik desktop manager to a chosen desktop when the
// computer is unlocked. A plugin process of its own, started by the host.
// How it ends is told by its exit code (ExitCodes.h).
#include <windows.h>

#include <optional>

#include "AppWindow.h"
#include "ErrorDialogs.h"
#include "ExitCodes.h"
#include "JoinHost.h"
#include "SessionNotifications.h"
#include "SingleInstance.h"
#include "forms/MessageLoop.h"
#include "frmResumora.h"
#include "ShutdownOrder.h"

namespace {

using resumora::ExitCode;

// The plugin's objects live until the process ends: once the form has been
// unloaded (it has answered the host, disconnected and released its reply
// block) nothing is left that the host or the user can see, and what remains
// (the hidden application window, the window classes, the loop's memory)
// goes with the process: destroying it first only made the host's Shutdown
// slower to end the process. Ending with ExitProcess also leaves out the C++
// runtime's exit processing (its atexit list, the thread library's
// clean-up), which has nothing to release for this program. The figures are
// in bench/README.md, "Shutdown".
[[noreturn]] void End(resumora::InstanceGuard& instance, ExitCode code) {
  // The next copy may start once this one has left the host.
  instance.Release();
  ExitProcess(resumora::ToUint(code));
}

[[noreturn]] void RunPlugin() {
  // First of all, before any window: one Resumora per session.
  resumora::InstanceGuard instance = resumora::InstanceGuard::Acquire(resumora::kInstanceGuardName,
                                                                      resumora::kInstanceWaitMs);
  if (std::optional<ExitCode> end = resumora::EndForGuard(instance)) End(instance, *end);
  resumora::EndBeforeTheHostAtShutdown();
  forms::MessageLoop loop;
  resumora::AppWindow app;
  resumora::WtsSessionNotifications sessions;
  resumora::frmResumora form(loop, sessions);
  app.OnCloseRequest = [&form] { form.RequestClose(forms::CloseReason::TaskManager); };
  app.OnSessionEnd = [&form] { form.EndSession(); };
  if (std::optional<ExitCode> end = resumora::JoinHost(form)) End(instance, *end);
  // The code a WM_QUIT carries is not ours to report: anybody may post one.
  // The loop also ends once the form has unloaded, whatever loop of Windows
  // (a menu's, a move's) ran when it did, and whether or not the WM_QUIT
  // that the unload posted came through it.
  loop.RunUntil([&form] { return !form.IsLoaded(); });
  // Only a WM_QUIT posted from outside ends the loop with the form still
  // loaded: the host is told that we leave all the same.
  if (form.IsLoaded()) form.Unload();
  End(instance, ExitCode::Ended);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  resumora::SilenceErrorDialogs();
  RunPlugin();
}
