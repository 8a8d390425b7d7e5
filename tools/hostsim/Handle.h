// Owners for kernel handles and mapped views: closed when they go.
#pragma once

#include <windows.h>

#include <utility>

namespace hostsim {

// Sole owner of a kernel handle, movable but not copyable, so that it is closed exactly once. Null
// is the one empty state: INVALID_HANDLE_VALUE, which CreateFile returns on failure, is turned
// into null on the way in, and the bool test then covers both kinds of failure.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // Without this test a self-move would close the handle and lose it.
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

class MappedView {
 public:
  // Offset and size of zero map the whole object from its start. A failed mapping leaves null,
  // which users of Get must check. The view stays valid after the mapping's handle is closed.
  MappedView(HANDLE mapping, DWORD access) : view_(MapViewOfFile(mapping, access, 0, 0, 0)) {}
  ~MappedView() {
    if (view_) UnmapViewOfFile(view_);
  }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  void* Get() const { return view_; }

 private:
  void* view_;
};

}  // namespace hostsim
