// Bytes placed so that they end exactly where an inaccessible page begins:
// reading even one byte past them faults at once, instead of going unseen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace hostlink_tests {

class GuardedMemory {
 public:
  GuardedMemory() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_) VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedMemory() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  bool Valid() const { return base_ != nullptr; }
  // Copies `bytes` so that their last byte is the last accessible one, and
  // returns where they start (the guard page itself for no bytes).
  std::uint8_t* Place(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* at = base_ + page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }
  // The first inaccessible byte.
  std::uint8_t* Boundary() const { return base_ + page_; }

 private:
  std::size_t page_ = 0;
  std::uint8_t* base_ = nullptr;
};

}  // namespace hostlink_tests
