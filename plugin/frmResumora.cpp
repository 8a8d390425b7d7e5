// frmResumora, the process part: joining the host, the host's load and
// shutdown, the option, switching on unlock, and unloading.
#include "frmResumora.h"

#include <wtsapi32.h>

#include <stdexcept>

#include "AppWindow.h"
#include "zelmik/MessageLoop.h"

namespace resumora {

frmResumora::frmResumora(forms::MessageLoop& loop, SessionNotifications& sessions, forms::FormFunctions functions)
    : Form(loop, kFormWindowClass, kFormCaption, 4335, 1305, functions),
      loop_(loop),
      sessions_(sessions),
      zelmik_(zelmik::Zelmik::Create(this)) {}

frmResumora::~frmResumora() {
  if (IsLoaded()) FormUnload(forms::CloseReason::Program);
}

bool frmResumora::FormLoad() {
  // Messages from other programs (the host's shutdown, the end of the
  // session, the Task Manager) are delivered while the registration waits:
  // one that unloads the form has the connector leave, and Connect then
  // reports false.
  if (!zelmik_->Connect(kPluginName)) {
    Unload();
    return false;
  }
  subclass_.emplace(*this);
  WatchHostProcess();
  return IsLoaded();
}

// A host that ends without telling us leaves nobody to send Shutdown: the
// plugin then unloads as if the program had closed it. So does a host that
// has already gone by the time we look (it may die just after it answered).
void frmResumora::WatchHostProcess() {
  const HWND host = zelmik_->HostWnd();
  DWORD processId = 0;
  GetWindowThreadProcessId(host, &processId);
  zelmik::UniqueHandle process(processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
  if (!process) {
    if (!IsWindow(host)) Unload();
    return;
  }
  hostProcess_ = loop_.WatchHandle(std::move(process), [this] { Unload(); });
}

void frmResumora::Load() {
  zelmik_->RegisterIntegerOption(kDesktopOptionId, kDesktopOptionName);
  zelmik_->LoadSettings();
  HWND appWindow = FindApplicationWindow();
  zelmik_->SetSwitchingException(appWindow, kAppWindowExceptionType);
  // A shutdown nested in one of the requests above has unloaded the form:
  // its window is gone, and nothing is left to register.
  if (!IsLoaded()) return;
  RegisterSessionNotifications();
}

void frmResumora::RegisterSessionNotifications() {
  StopWaitingForSessionServices();
  const DWORD error = sessions_.Register(Handle(), NOTIFY_FOR_THIS_SESSION);
  if (error == 0) ++sessionRegistrations_;
  // At logon a plugin can start before the session services; they set their
  // ready event once they take registrations. Any other failure only means
  // that no unlock is reported.
  if (error != RPC_S_INVALID_BINDING) return;
  sessionServicesTicks_ = kSessionServicesRetries;
  LookForSessionServices();
}

void frmResumora::LookForSessionServices() {
  if (zelmik::UniqueHandle ready = sessions_.OpenServicesReadyEvent()) {
    StopWaitingForSessionServices();
    sessionServicesReady_ = loop_.WatchHandle(std::move(ready), [this] { OnSessionServicesReady(); });
  } else if (sessionServicesTicks_ > 0) {
    SetTimer(Handle(), kSessionServicesTimerId, kSessionServicesRetryMs, nullptr);
  } else {
    StopWaitingForSessionServices();
  }
}

void frmResumora::OnTimer(UINT_PTR id) {
  if (id != kSessionServicesTimerId || sessionServicesTicks_ == 0) return;
  --sessionServicesTicks_;
  LookForSessionServices();
}

void frmResumora::StopWaitingForSessionServices() {
  sessionServicesReady_.Reset();
  if (Handle()) KillTimer(Handle(), kSessionServicesTimerId);
  sessionServicesTicks_ = 0;
}

void frmResumora::OnSessionServicesReady() {
  sessionServicesReady_.Reset();
  if (IsLoaded() && sessions_.Register(Handle(), NOTIFY_FOR_THIS_SESSION) == 0) ++sessionRegistrations_;
}

// Windows requires it before the window is destroyed.
void frmResumora::UnregisterSessionNotifications() {
  for (; sessionRegistrations_ > 0; --sessionRegistrations_) sessions_.Unregister(Handle());
}

void frmResumora::IntegerOptionValue(std::int32_t ID, std::int32_t Value) {
  if (ID != kDesktopOptionId) return;
  // The plugin never stores a value beyond 16 bits; one that comes anyway
  // is no desktop it could name, so the setting stays as it was.
  if (Value < -32768 || Value > 32767) return;
  UnlockDesktop_ = static_cast<std::int16_t>(Value);
}

void frmResumora::EndSession() {
  if (IsLoaded()) RequestClose(forms::CloseReason::WindowsSession);
  // Safe in every state: it sends only while the host still has our number.
  zelmik_->DisconnectWithin(kEndOfSessionLeaveMs);
}

std::int32_t frmResumora::SessionChange(std::int32_t wParam) {
  if (wParam == WTS_SESSION_UNLOCK && UnlockDesktop_ > 0) {
    try {
      zelmik_->SwitchDesktop(UnlockDesktop_);
    } catch (const std::overflow_error&) {
      // A plugin number beyond 16 bits cannot be put in the request: this
      // unlock switches nothing, and the plugin runs on.
    }
  }
  return 0;
}

void frmResumora::Shutdown() { Unload(); }

void frmResumora::FormUnload(std::int16_t UnloadMode) {
  hostProcess_.Reset();
  StopWaitingForSessionServices();
  UnregisterSessionNotifications();
  subclass_.reset();
  // The dialog's system menu or a move of it may be open, and the message
  // that unloads the form handled inside its loop: closed here, it gives the
  // thread back to the process's loop, which ends now that the form has
  // gone, instead of leaving that to the window's destruction.
  zelmik::EndModalLoops();
  DestroyFormWindow();
  if (UnloadMode == forms::CloseReason::WindowsSession) {
    // The process may be ended as soon as WM_ENDSESSION returns: a leave that
    // waited for an interrupted request to the host would never be heard,
    // and a host that hangs, or is busy ending its own session, must not
    // keep us here (Windows would list a shown dialog as what stops the
    // sign-out).
    zelmik_->DisconnectWithin(kEndOfSessionLeaveMs);
  } else {
    // Inside the connector's own event it answers the host first and only
    // then disconnects; until then every call on it is a harmless no-op.
    zelmik_->Leave();
  }
  PostQuitMessage(0);
}

}  // namespace resumora
