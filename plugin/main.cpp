// Resumora: switches the Zelmik desktop manager to a chosen desktop when the
// computer is unlocked. A plugin process of its own, started by the host.
#include <windows.h>

#include "AppWindow.h"
#include "forms/MessageLoop.h"
#include "frmResumora.h"
#include "SessionNotifications.h"

namespace {

// The plugin's objects live from here until the form has been unloaded.
int RunPlugin() {
  forms::MessageLoop loop;
  resumora::AppWindow app;
  resumora::WtsSessionNotifications sessions;
  resumora::frmResumora form(loop, sessions);
  app.OnCloseRequest = [&form] { form.RequestClose(forms::CloseReason::TaskManager); };
  form.FormLoad();
  return loop.Run();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const int exitCode = RunPlugin();
  // Every object of the plugin is gone by now. Ending here leaves out the C++
  // runtime's exit processing (its atexit list, the thread library's
  // clean-up), which has nothing left to release for this program and took
  // about a fifth of the time from the host's Shutdown to the process's end.
  ExitProcess(static_cast<UINT>(exitCode));
}
