// Windows session notifications (WM_WTSSESSION_CHANGE) for a window, behind an
// interface so that the failures Windows can report at logon can be staged.
#pragma once

#include <windows.h>
#include <wtsapi32.h>

#include "zelmik/Handles.h"

namespace resumora {

class SessionNotifications {
 public:
  virtual ~SessionNotifications() = default;
  // WTSRegisterSessionNotification: 0 on success, else the error code.
  virtual DWORD Register(HWND hWnd, DWORD flags) = 0;
  // WTSUnRegisterSessionNotification.
  virtual void Unregister(HWND hWnd) = 0;
  // The event that the session services set once they take registrations
  // (Global\TermSrvReadyEvent), opened to wait on; empty while it cannot be
  // opened, as before the services have made it at logon.
  virtual zelmik::UniqueHandle OpenServicesReadyEvent();
};

// The Wtsapi32 functions that the real wrapper calls; a test gives its own.
struct WtsFunctions {
  BOOL(WINAPI* RegisterSessionNotification)(HWND hWnd, DWORD dwFlags) = &WTSRegisterSessionNotification;
  BOOL(WINAPI* UnRegisterSessionNotification)(HWND hWnd) = &WTSUnRegisterSessionNotification;
};

// The real thing, through Wtsapi32.
class WtsSessionNotifications : public SessionNotifications {
 public:
  explicit WtsSessionNotifications(WtsFunctions functions = {}) : wts_(functions) {}
  DWORD Register(HWND hWnd, DWORD flags) override;
  void Unregister(HWND hWnd) override;

 private:
  WtsFunctions wts_;
};

}  // namespace resumora
