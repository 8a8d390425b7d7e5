/*
 * Alternates between emptying the thread's message queue and one blocking wait that ends on a new
 * message or a watched handle. An entry of watched_ holds a bare handle, while the Watch given to
 * the caller owns it and takes the entry out before closing it. Callbacks run from Wait, between
 * passes over the queue.
 */
#include "forms/MessageLoop.h"

#include <algorithm>

#include "forms/Form.h"

namespace forms {

// Clearing the source's loop_ keeps its destructor from unwatching the moved handle.
MessageLoop::Watch::Watch(Watch&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)), handle_(std::move(other.handle_)) {}

MessageLoop::Watch& MessageLoop::Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    Reset();
    loop_ = std::exchange(other.loop_, nullptr);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

void MessageLoop::Watch::Reset() {
  // Unwatched while still open, so that no later wait is handed a closed handle. Once the callback
  // has fired, the entry is already gone and Unwatch finds nothing.
  if (loop_ && handle_) loop_->Unwatch(handle_.Get());
  loop_ = nullptr;
  handle_.Reset();
}

MessageLoop::Watch MessageLoop::WatchHandle(zelmik::UniqueHandle handle, std::function<void()> onSignaled) {
  if (!handle) return {};
  watched_.push_back({handle.Get(), std::move(onSignaled)});
  return Watch(this, std::move(handle));
}

void MessageLoop::Unwatch(HANDLE handle) {
  std::erase_if(watched_, [handle](const Watched& w) { return w.handle == handle; });
}

void MessageLoop::AddForm(Form* form) { forms_.push_back(form); }

void MessageLoop::RemoveForm(Form* form) { std::erase(forms_, form); }

int MessageLoop::Run() {
  RunUntil({});
  return exitCode_;
}

void MessageLoop::RunUntil(const std::function<bool()>& done) {
  const auto finished = [&done] { return done && done(); };
  // One PeekMessage pass per wake-up: a message sent from another process
  // (every host notification) is handled inside it, and under Wine each
  // PeekMessage that finds nothing costs one more wineserver round trip.
  while (DispatchWaiting(done) && !finished()) {
    Wait(INFINITE);
    // The callback that Wait ran may have made `done` true; no further message is then dispatched.
    if (finished()) return;
  }
}

bool MessageLoop::RunOnce(DWORD timeoutMs) {
  if (!DispatchWaiting()) return false;
  Wait(timeoutMs);
  return DispatchWaiting();
}

void MessageLoop::Wait(DWORD timeoutMs) {
  waitHandles_.clear();
  for (const Watched& w : watched_) waitHandles_.push_back(w.handle);
  const DWORD count = static_cast<DWORD>(waitHandles_.size());
  const DWORD woken = MsgWaitForMultipleObjectsEx(count, waitHandles_.data(), timeoutMs, QS_ALLINPUT,
                                                  MWMO_INPUTAVAILABLE);
  // With two handles, 0 and 1 name a handle and 2 means a message; a timeout (258) is larger still
  // and also ends here.
  if (woken >= WAIT_OBJECT_0 + count) return;
  const HANDLE signaled = waitHandles_[woken - WAIT_OBJECT_0];
  auto found = std::find_if(watched_.begin(), watched_.end(),
                            [signaled](const Watched& w) { return w.handle == signaled; });
  if (found == watched_.end()) return;
  // One shot: a signaled object stays signaled and would wake every wait.
  std::function<void()> onSignaled = std::move(found->onSignaled);
  // Erased before the call, because the callback may reset its own Watch or add another, and
  // either changes watched_ under the iterator.
  watched_.erase(found);
  if (onSignaled) onSignaled();
}

bool MessageLoop::DispatchWaiting(const std::function<bool()>& done) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      exitCode_ = static_cast<int>(msg.wParam);
      return false;
    }
    if (msg.message == WM_TIMER && msg.lParam != 0) continue;
    if (!TranslateForForms(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Messages still queued stay there for whichever loop runs next.
    if (done && done()) return false;
  }
  return true;
}

bool MessageLoop::TranslateForForms(MSG& msg) {
  for (Form* form : forms_) {
    if (form->PreTranslateMessage(msg)) return true;
  }
  return false;
}

}  // namespace forms
