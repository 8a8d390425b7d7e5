#include "SingleInstance.h"

namespace resumora {

InstanceGuard InstanceGuard::Acquire(const char* name, DWORD waitMs, const GuardFunctions& functions) {
  // Not owned at creation: whether this call made the mutex or opened the
  // first copy's, the wait below is the one way in.
  zelmik::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, name));
  if (!mutex) {
    return InstanceGuard(GetLastError() == ERROR_ACCESS_DENIED ? GuardState::AccessDenied : GuardState::NameTaken);
  }
  switch (functions.WaitForSingleObject(mutex.Get(), waitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return InstanceGuard(std::move(mutex));
    default:  // WAIT_TIMEOUT: the first copy is still there; WAIT_FAILED
      return InstanceGuard(GuardState::AnotherCopyRuns);
  }
}

std::optional<ExitCode> EndForGuard(const InstanceGuard& guard, DebugOutput debugOutput) {
  switch (guard.State()) {
    case GuardState::Held: return std::nullopt;
    case GuardState::AnotherCopyRuns:
      debugOutput("Resumora: another Resumora runs in this session; ending.\n");
      return ExitCode::AnotherCopyRuns;
    case GuardState::AccessDenied:
      debugOutput(
          "Resumora: the name Local\\Resumora.Instance is held by a Resumora running elevated or as "
          "another user; ending.\n");
      return ExitCode::GuardNameTaken;
    case GuardState::NameTaken: break;
  }
  debugOutput("Resumora: the name Local\\Resumora.Instance is taken by something that is not Resumora; ending.\n");
  return ExitCode::GuardNameTaken;
}

void InstanceGuard::Release() {
  if (!mutex_) return;
  ReleaseMutex(mutex_.Get());
  mutex_.Reset();
}

}  // namespace resumora
