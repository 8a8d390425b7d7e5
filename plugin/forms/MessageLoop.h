// The process's message loop. Besides messages it waits on kernel objects
// (a process that may end, an event that may be set) in the same call, so
// that an idle process uses no processor time: no polling. (A timer that a
// form sets on its window comes as an ordinary WM_TIMER message.)
// Keyboard messages for a shown form go through the form's dialog handling
// (Tab between its controls). A WM_TIMER that names a timer procedure is
// dropped: the program sets none, so another program posted it, and Wine's
// DispatchMessage would call the address it carries. (A timer with a
// procedure would have to be told apart by the procedures set.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "zelmik/Handles.h"

namespace forms {

class Form;

class MessageLoop {
 public:
  // Owns a watched handle; unwatches and closes it when it goes.
  class Watch {
   public:
    Watch() = default;
    ~Watch() { Reset(); }
    Watch(Watch&& other) noexcept;
    Watch& operator=(Watch&& other) noexcept;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    explicit operator bool() const { return static_cast<bool>(handle_); }
    void Reset();

   private:
    friend class MessageLoop;
    Watch(MessageLoop* loop, zelmik::UniqueHandle handle) : loop_(loop), handle_(std::move(handle)) {}
    MessageLoop* loop_ = nullptr;
    zelmik::UniqueHandle handle_;
  };

  MessageLoop() = default;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Calls `onSignaled` once, from the loop, when the object is signaled. The
  // handle is closed when the returned Watch goes.
  Watch WatchHandle(zelmik::UniqueHandle handle, std::function<void()> onSignaled);

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  // Runs until WM_QUIT, or until `done` holds, looked at after every message
  // and every watch handled. The program's own end is a state, not a
  // message: a WM_QUIT posted inside a menu's or a move's loop of Windows
  // can be lost there.
  void RunUntil(const std::function<bool()>& done);
  // Handles everything waiting, then waits up to timeoutMs for more and
  // handles that. False once WM_QUIT has been taken; ExitCode() then holds it.
  bool RunOnce(DWORD timeoutMs);
  int ExitCode() const { return exitCode_; }
  std::size_t WatchCount() const { return watched_.size(); }

  // Forms whose keyboard messages get dialog handling while they are shown.
  void AddForm(Form* form);
  void RemoveForm(Form* form);

 private:
  struct Watched {
    HANDLE handle;
    std::function<void()> onSignaled;
  };
  void Unwatch(HANDLE handle);
  // Waits for a message or a watched object, and runs the watch of an object
  // that was signaled.
  void Wait(DWORD timeoutMs);
  // False when WM_QUIT was taken or `done` (may be empty) holds.
  bool DispatchWaiting(const std::function<bool()>& done = {});
  bool TranslateForForms(MSG& msg);

  std::vector<Watched> watched_;
  std::vector<HANDLE> waitHandles_;  // kept between waits: no allocation per message
  std::vector<Form*> forms_;
  int exitCode_ = 0;
};

}  // namespace forms
