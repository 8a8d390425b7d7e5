// Owners for kernel handles and mapped views: each closes what it holds when
// it goes, so an early return or an exception cannot leak it.
#pragma once

#include <windows.h>

#include <utility>

namespace zelmik {

// A kernel handle with one owner. Both null and INVALID_HANDLE_VALUE mean
// "no handle", since Win32 uses either for failure depending on the call.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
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
    if (handle_) CloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  HANDLE handle_ = nullptr;
};

// A whole view of a file mapping, unmapped when it goes. Get() is null when
// the view could not be made (or the mapping handle was null).
class MappedView {
 public:
  MappedView(HANDLE mapping, DWORD access)
      : view_(mapping ? MapViewOfFile(mapping, access, 0, 0, 0) : nullptr) {}
  ~MappedView() {
    if (view_) UnmapViewOfFile(view_);
  }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  void* Get() const { return view_; }

 private:
  void* view_;
};

}  // namespace zelmik
