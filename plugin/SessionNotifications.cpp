/*
 * Registers and unregisters windows through the function table, returning a failed registration's
 * error code.
 */
#include "SessionNotifications.h"

namespace resumora {

zelmik::UniqueHandle SessionNotifications::OpenServicesReadyEvent() {
  return zelmik::UniqueHandle(OpenEventA(SYNCHRONIZE, FALSE, "Global\\TermSrvReadyEvent"));
}

DWORD WtsSessionNotifications::Register(HWND hWnd, DWORD flags) {
  if (wts_.RegisterSessionNotification(hWnd, flags)) return 0;
  const DWORD error = GetLastError();
  // 0 means success to the caller, so a failure without an error code becomes ERROR_GEN_FAILURE.
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

void WtsSessionNotifications::Unregister(HWND hWnd) { wts_.UnRegisterSessionNotification(hWnd); }

}  // namespace resumora
