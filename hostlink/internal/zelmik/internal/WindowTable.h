// For this tree's own programs; not installed with the host link and not part
// of its interface.
//
// Finds the C++ object that owns a window from a table that only this
// process writes, keyed by the window handle it created. A window's user
// data, extra bytes, properties and title can be written by any program on
// the desktop, and so can a message's parameters: none of them may lead to an
// object that is then called.
//
// An object owns one window. Its Create call hands the object over to the
// window's WM_NCCREATE, which CreateWindowEx calls on the creating thread;
// that is the only message that binds, and only while such a call runs on
// that thread. A WM_NCCREATE sent by another thread or program, with a
// CREATESTRUCT of its choosing, binds nothing. The owner unbinds at its
// window's WM_NCDESTROY, and at the latest when it goes.
//
// Each window's messages come on the thread that created it. A table of
// Threads::Many may be used by any thread: it is locked only while it is read
// or written, never while a message is handled, so a handler may create or
// destroy windows. A table of Threads::One, whose windows and callers all live
// on one thread, has no lock.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>

namespace zelmik::internal {

enum class Threads { Many, One };

template <typename Object, Threads threads = Threads::Many>
class WindowTable {
 public:
  constexpr WindowTable() = default;
  WindowTable(const WindowTable&) = delete;
  WindowTable& operator=(const WindowTable&) = delete;

  // Runs `create()`, which calls CreateWindowEx for `object`'s window on this
  // thread, and returns the window it made; allocates nothing itself. A window that Windows made and
  // then destroyed within the call (its WM_CREATE refused, or a hook) leaves
  // no entry.
  template <typename MakeWindow>
  HWND Create(Object* object, MakeWindow&& create) noexcept {
    Creating creating(*this, object);
    // noexcept: an exception out of CreateWindowEx would have crossed a
    // window procedure, which no procedure of this tree lets happen.
    const HWND made = create();
    if (!made) Unbind(object);
    return made;
  }

  // At WM_NCCREATE, before anything else: binds hWnd to the object whose
  // Create this thread is inside, and returns that object. Null when this
  // thread creates nothing now, when hWnd is bound already, or when the
  // message was sent from another thread into a Create that this thread
  // began on its own: CreateWindowEx calls the procedure directly, so its
  // WM_NCCREATE is "sent from another thread" (InSendMessage) only when the
  // Create itself runs inside such a message, as a window made while
  // handling another program's notification does. Throws std::bad_alloc
  // when the table has no room; the procedure then refuses the creation.
  Object* BindCreating(HWND hWnd) {
    const bool sentFromOutside = InSendMessage() != FALSE;
    Lock lock(lock_);
    const DWORD thread = ThisThread();
    Creating* pending = creating_;
    while (pending && (pending->thread_ != thread || !pending->object_)) pending = pending->outer_;
    if (!pending || pending->insideSent_ != sentFromOutside || FindLocked(hWnd)) return nullptr;
    bound_ = std::make_unique<Binding>(Binding{hWnd, pending->object_, std::move(bound_)});
    // Taken: a window that this window's handlers create gets its own.
    return std::exchange(pending->object_, nullptr);
  }

  // The object bound to hWnd; null when hWnd is no window of this table.
  Object* Find(HWND hWnd) const {
    Lock lock(lock_);
    return FindLocked(hWnd);
  }

  // Forgets `object`'s window: at its WM_NCDESTROY, and in its destructor.
  void Unbind(const Object* object) {
    Lock lock(lock_);
    for (std::unique_ptr<Binding>* link = &bound_; *link; link = &(*link)->next)
      if ((*link)->object == object) {
        *link = std::move((*link)->next);  // its one window
        return;
      }
  }

 private:
  // The windows that exist, newest first.
  struct Binding {
    HWND hWnd;
    Object* object;
    std::unique_ptr<Binding> next;
  };
  class Lock {
   public:
    explicit Lock(SRWLOCK& lock) : lock_(lock) {
      if constexpr (threads == Threads::Many) AcquireSRWLockExclusive(&lock_);
    }
    ~Lock() {
      if constexpr (threads == Threads::Many) ReleaseSRWLockExclusive(&lock_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    SRWLOCK& lock_;
  };

  // The hand-off of one Create call, on that call's stack and linked into
  // the table's list of calls in progress (newest first) until it returns.
  class Creating {
   public:
    Creating(WindowTable& table, Object* object) noexcept
        : table_(table), object_(object), thread_(ThisThread()), insideSent_(InSendMessage() != FALSE) {
      Lock lock(table_.lock_);
      outer_ = std::exchange(table_.creating_, this);
    }
    ~Creating() noexcept {
      Lock lock(table_.lock_);
      // On one thread, calls end in the reverse order of their start.
      Creating** link = &table_.creating_;
      if constexpr (threads == Threads::Many)
        while (*link != this) link = &(*link)->outer_;
      *link = outer_;
    }
    Creating(const Creating&) = delete;
    Creating& operator=(const Creating&) = delete;

   private:
    friend class WindowTable;
    WindowTable& table_;
    Object* object_;  // null once its WM_NCCREATE took it
    const DWORD thread_;
    const bool insideSent_;  // the call runs inside a message sent from another thread
    Creating* outer_ = nullptr;
  };

  // The calling thread, where the table serves more than one.
  static DWORD ThisThread() {
    if constexpr (threads == Threads::Many) return GetCurrentThreadId();
    return 0;
  }

  Object* FindLocked(HWND hWnd) const {
    for (const Binding* b = bound_.get(); b; b = b->next.get())
      if (b->hWnd == hWnd) return b->object;
    return nullptr;
  }

  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  std::unique_ptr<Binding> bound_;
  Creating* creating_ = nullptr;
};

// The window procedure of the windows that `table` binds: binds a window at
// the WM_NCCREATE of its own Create, and hands every message of a window
// that has an object, from that WM_NCCREATE on, to
// (object->*handle)(hWnd, uMsg, wParam, lParam); a window with no object
// gets DefWindowProcA. No exception leaves it: a handler that is not
// noexcept and throws is answered 0.
//   wc.lpfnWndProc = &WindowProcedure<Host, hosts, &Host::HandleWindowMessage>;
template <typename Object, auto& table, auto handle>
LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) {
    try {
      table.BindCreating(hWnd);
    } catch (...) {
      return FALSE;  // no room to bind it: the creation fails
    }
  }
  Object* self = table.Find(hWnd);
  if (!self) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  if constexpr (noexcept((self->*handle)(hWnd, uMsg, wParam, lParam))) {
    return (self->*handle)(hWnd, uMsg, wParam, lParam);
  } else {
    try {
      return (self->*handle)(hWnd, uMsg, wParam, lParam);
    } catch (...) {
      return 0;
    }
  }
}

}  // namespace zelmik::internal
