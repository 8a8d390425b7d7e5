// Owners for kernel handles, mapped views and other handles that Windows
// gives out: each releases what it holds when it goes, so an early return or
// an exception cannot leak it.
#pragma once

#include <windows.h>

#include <utility>

namespace zelmik {

// A handle with one owner: `Release` (a function taking the handle) is called
// on it when the owner goes, unless it is null; for example
// UniqueObject<HICON, &DestroyIcon>.
template <typename T, auto Release>
class UniqueObject {
 public:
  UniqueObject() = default;
  explicit UniqueObject(T object) : object_(object) {}
  ~UniqueObject() { Reset(); }
  UniqueObject(UniqueObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;

  T Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void Reset() {
    if (object_) Release(std::exchange(object_, nullptr));
  }

 private:
  T object_ = nullptr;
};

// A kernel handle with one owner. Both null and INVALID_HANDLE_VALUE mean
// "no handle", since Win32 uses either for failure depending on the call.
class UniqueHandle : public UniqueObject<HANDLE, &CloseHandle> {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : UniqueObject(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
};

// A whole view of a file mapping, unmapped when it goes. Get() is null when
// the view could not be made (or the mapping handle was null).
class MappedView {
 public:
  MappedView(HANDLE mapping, DWORD access) : view_(mapping ? MapViewOfFile(mapping, access, 0, 0, 0) : nullptr) {}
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
