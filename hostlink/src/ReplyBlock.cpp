#include "ReplyBlock.h"

#include <algorithm>

#include "zelmik/Protocol.h"

namespace zelmik {

ReplyBlock::ReplyBlock(const std::string& ansiName) {
  mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                static_cast<DWORD>(REPLY_BLOCK_SIZE), ansiName.c_str());
  view_ = mapping_ ? MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
  if (!view_) return;
  // An existing mapping of the same name is opened as it is, whatever its
  // size: bound every read by what the view really holds.
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view_, &info, sizeof info) == sizeof info)
    size_ = std::min<std::size_t>(REPLY_BLOCK_SIZE, info.RegionSize);
}

ReplyBlock::~ReplyBlock() {
  if (view_) UnmapViewOfFile(view_);
  if (mapping_) CloseHandle(mapping_);
}

std::span<const unsigned char> ReplyBlock::Bytes() const {
  return {static_cast<const unsigned char*>(view_), view_ ? size_ : 0};
}

}  // namespace zelmik
