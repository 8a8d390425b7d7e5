// Resumora: switches the Zelmik desktop manager to a chosen desktop when the
// computer is unlocked. A plugin process of its own, started by the host.
#include <windows.h>

#include "AppWindow.h"
#include "forms/MessageLoop.h"
#include "frmResumora.h"
#include "SessionNotifications.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  forms::MessageLoop loop;
  resumora::AppWindow app;
  resumora::WtsSessionNotifications sessions;
  resumora::frmResumora form(loop, sessions);
  app.OnCloseRequest = [&form] { form.RequestClose(forms::CloseReason::TaskManager); };
  form.FormLoad();
  return loop.Run();
}
