// The reply block: the named file mapping through which the host hands back
// text. Owns the mapping handle and the view; both go when it is destroyed.
#pragma once

#include <windows.h>

#include <span>
#include <string>

#include "zelmik/Handles.h"

namespace zelmik {

class ReplyBlock {
 public:
  // Creates the block under `ansiName`, or opens the existing mapping of that
  // name, and maps it whole. Whether the view could be made is IsMapped().
  explicit ReplyBlock(const std::string& ansiName);
  ReplyBlock(const ReplyBlock&) = delete;
  ReplyBlock& operator=(const ReplyBlock&) = delete;

  bool IsMapped() const { return view_.Get() != nullptr; }
  // The block's bytes: at most the protocol's 1024, fewer when a mapping of
  // this name that someone else created is smaller than that, and none when
  // its pages were only reserved.
  std::span<const unsigned char> Bytes() const;

 private:
  // In this order: the view goes before the mapping it belongs to.
  UniqueHandle mapping_;
  MappedView view_;
  std::size_t size_ = 0;
};

}  // namespace zelmik
