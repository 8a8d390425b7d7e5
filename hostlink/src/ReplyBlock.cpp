#include "ReplyBlock.h"

#include <algorithm>

#include "zelmik/Protocol.h"

namespace zelmik {

ReplyBlock::ReplyBlock(const std::string& ansiName)
    : mapping_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(REPLY_BLOCK_SIZE), ansiName.c_str())),
      view_(mapping_.Get(), FILE_MAP_ALL_ACCESS) {
  if (!view_.Get()) return;
  // An existing mapping of the same name is opened as it is, whatever its
  // size and however it was made: bound every read by what the view really
  // holds. Pages that were only reserved (SEC_RESERVE) hold nothing, and
  // reading them faults.
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view_.Get(), &info, sizeof info) == sizeof info && info.State == MEM_COMMIT)
    size_ = std::min<std::size_t>(REPLY_BLOCK_SIZE, info.RegionSize);
}

std::span<const unsigned char> ReplyBlock::Bytes() const {
  return {static_cast<const unsigned char*>(view_.Get()), view_.Get() ? size_ : 0};
}

}  // namespace zelmik
