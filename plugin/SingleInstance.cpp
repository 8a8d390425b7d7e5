#include "SingleInstance.h"

namespace resumora {

InstanceGuard InstanceGuard::Acquire(const char* name, DWORD waitMs, const GuardFunctions& functions) {
  // Not owned at creation: whether this call made the mutex or opened the
  // first copy's, the wait below is the one way in.
  zelmik::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, name));
  if (!mutex) return InstanceGuard();
  switch (functions.WaitForSingleObject(mutex.Get(), waitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return InstanceGuard(std::move(mutex));
    default:  // WAIT_TIMEOUT: the first copy is still there; WAIT_FAILED
      return InstanceGuard();
  }
}

void InstanceGuard::Release() {
  if (!mutex_) return;
  ReleaseMutex(mutex_.Get());
  mutex_.Reset();
}

}  // namespace resumora
