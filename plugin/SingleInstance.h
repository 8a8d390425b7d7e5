// One Resumora per session. A second copy (the user starts the file while the
// host runs it) would register under the same name and share the one reply
// block: each unlock would switch twice, both copies would name the second
// one's application window as their switching exception, and a text answer
// could be overwritten by the other copy's. So the process first takes a
// named mutex of the session's own namespace and keeps it to the end.
#pragma once

#include <windows.h>

#include <optional>

#include "ExitCodes.h"
#include "zelmik/Handles.h"

namespace resumora {

// Named apart from the reply block (a file mapping called "Resumora" in the
// same namespace): a mutex of the same name as the mapping could not be made.
inline constexpr char kInstanceGuardName[] = "Local\\Resumora.Instance";
// How long a new copy waits for one that holds the guard: a host that
// restarts its plugins starts the new copy while the old one may still be
// leaving.
inline constexpr DWORD kInstanceWaitMs = 5000;

// The wait for the guard; a test gives its own, to stage what happens while
// a copy waits.
struct GuardFunctions {
  DWORD(WINAPI* WaitForSingleObject)(HANDLE handle, DWORD milliseconds) = &::WaitForSingleObject;
};

// Why a guard is empty, or that it is not.
enum class GuardState {
  Held,
  // Another copy holds it and did not let go within the wait (or the wait
  // failed).
  AnotherCopyRuns,
  // The mutex could not be made or opened: the name belongs to an object of
  // another kind (ERROR_INVALID_HANDLE), or Windows refused for a reason of
  // its own.
  NameTaken,
  // A mutex of that name whose security keeps this copy out
  // (ERROR_ACCESS_DENIED): a copy running elevated or as another user.
  AccessDenied,
};

// The guard, held by this thread; released when it goes.
class InstanceGuard {
 public:
  // Takes the mutex `name`, waiting up to `waitMs` for a copy that holds it.
  // A mutex whose holder ended without releasing it (WAIT_ABANDONED) is
  // taken all the same: that copy is gone. Empty (false) when the holder is
  // still there after the wait, and when the mutex cannot be made or opened:
  // this copy cannot tell that it is alone. State() says which.
  static InstanceGuard Acquire(const char* name, DWORD waitMs, const GuardFunctions& functions = {});

  ~InstanceGuard() { Release(); }
  InstanceGuard(InstanceGuard&&) = default;
  InstanceGuard& operator=(InstanceGuard&&) = delete;
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  explicit operator bool() const { return static_cast<bool>(mutex_); }
  // What Acquire found.
  GuardState State() const { return state_; }
  // Lets the next copy in; the owner calls it once it has left the host.
  void Release();

 private:
  explicit InstanceGuard(GuardState refusal) : state_(refusal) {}
  explicit InstanceGuard(zelmik::UniqueHandle mutex) : mutex_(std::move(mutex)), state_(GuardState::Held) {}
  zelmik::UniqueHandle mutex_;
  GuardState state_;
};

// For a guard that is not held: writes the line that names the cause to
// `debugOutput` and gives the exit code. None when it is held.
std::optional<ExitCode> EndForGuard(const InstanceGuard& guard, DebugOutput debugOutput = &OutputDebugStringA);

}  // namespace resumora
