// Resumora: switches the Zelmik desktop manager to a chosen desktop when the
// computer is unlocked. A plugin process of its own, started by the host.
#include <windows.h>

#include "AppWindow.h"
#include "forms/MessageLoop.h"
#include "frmResumora.h"
#include "SessionNotifications.h"
#include "ShutdownOrder.h"

namespace {

// The plugin's objects live until the process ends: once the form has been
// unloaded (it has answered the host, disconnected and released its reply
// block) nothing is left that the host or the user can see, and what remains
// (the hidden application window, the window classes, the loop's memory)
// goes with the process. Destroying it first took about 0.4 ms of the 1.7 ms
// from the host's Shutdown to the process's end, under Wine.
[[noreturn]] void RunPlugin() {
  resumora::EndBeforeTheHostAtShutdown();
  forms::MessageLoop loop;
  resumora::AppWindow app;
  resumora::WtsSessionNotifications sessions;
  resumora::frmResumora form(loop, sessions);
  app.OnCloseRequest = [&form] { form.RequestClose(forms::CloseReason::TaskManager); };
  form.FormLoad();
  const int exitCode = loop.Run();
  // Only a WM_QUIT posted from outside ends the loop with the form still
  // loaded: the host is told that we leave all the same.
  if (form.IsLoaded()) form.Unload();
  // Ending here also leaves out the C++ runtime's exit processing (its atexit
  // list, the thread library's clean-up), which has nothing to release for
  // this program and took about a fifth of the rest of that time.
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { RunPlugin(); }
