// A host that is busy: its thread waits for something that only the test
// gives, as a host busy with its own end of the session (or hung) would, so
// that a test can show that a call did not wait for it. Should the call wait
// after all, a guard lets the host go after a while, and the test fails
// (GuardFired) instead of hanging; the guard measures nothing.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

#include "FakeHost.h"
#include "zelmik/Handles.h"

namespace testing_support {

// What the host's thread waits for: Wait blocks until Release, or until the
// guard has let it go.
class HostHold {
 public:
  explicit HostHold(DWORD guardMs = 30000)
      : released_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), guard_([this, guardMs] {
          if (WaitForSingleObject(released_.Get(), guardMs) == WAIT_TIMEOUT) {
            guardFired_ = true;
            SetEvent(released_.Get());
          }
        }) {}
  ~HostHold() {
    Release();
    guard_.join();
  }
  HostHold(const HostHold&) = delete;
  HostHold& operator=(const HostHold&) = delete;

  // On the host's thread.
  void Wait() {
    waiting_ = true;
    WaitForSingleObject(released_.Get(), INFINITE);
    waiting_ = false;
  }
  // Whether the host's thread waits now: not let go by the test, nor by the guard.
  bool Waiting() const { return waiting_; }
  void Release() { SetEvent(released_.Get()); }
  bool GuardFired() const { return guardFired_; }

 private:
  zelmik::UniqueHandle released_;
  std::atomic<bool> waiting_{false};
  std::atomic<bool> guardFired_{false};
  std::thread guard_;
};

// Keeps a HostThread busy from construction until Release (or destruction).
class BusyHost {
 public:
  explicit BusyHost(HostThread& thread) : occupier_([this, &thread] { thread.Run([this] { hold_.Wait(); }); }) {
    while (!hold_.Waiting()) Sleep(1);
  }
  ~BusyHost() { Release(); }
  BusyHost(const BusyHost&) = delete;
  BusyHost& operator=(const BusyHost&) = delete;

  bool Busy() const { return hold_.Waiting(); }
  bool GuardFired() const { return hold_.GuardFired(); }
  // Lets the host's thread go, and waits until it has taken up its loop again.
  void Release() {
    hold_.Release();
    if (occupier_.joinable()) occupier_.join();
  }

 private:
  HostHold hold_;
  std::thread occupier_;
};

}  // namespace testing_support
