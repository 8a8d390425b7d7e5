#include "SessionNotifications.h"

#include <wtsapi32.h>

namespace resumora {

DWORD WtsSessionNotifications::Register(HWND hWnd, DWORD flags) {
  if (WTSRegisterSessionNotification(hWnd, flags)) return 0;
  const DWORD error = GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

void WtsSessionNotifications::Unregister(HWND hWnd) { WTSUnRegisterSessionNotification(hWnd); }

}  // namespace resumora
