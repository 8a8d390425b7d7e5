// Message pumping with a deadline; included by BenchHost.h.
#pragma once

namespace bench {

inline void DispatchPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs, HANDLE process) {
  DWORD start = GetTickCount();
  for (;;) {
    DispatchPending();
    if (done()) return true;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    DWORD handles = process ? 1 : 0;
    DWORD woke = MsgWaitForMultipleObjectsEx(handles, process ? &process : nullptr, timeoutMs - elapsed, QS_ALLINPUT,
                                             MWMO_INPUTAVAILABLE);
    if (process && woke == WAIT_OBJECT_0) {
      DispatchPending();
      return done();
    }
  }
}

inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace bench
