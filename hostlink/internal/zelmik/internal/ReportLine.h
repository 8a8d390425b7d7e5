// One line of diagnostics, joined from its pieces in a buffer of its own,
// for the connector's reports and the C interface's: a report must not
// allocate, since it may describe a failure to. Lines longer than the
// buffer are cut. Not installed: no part of the kit.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelmik::internal {

class ReportLine {
 public:
  ReportLine& operator<<(std::string_view piece) {
    const std::size_t room = sizeof text_ - 1 - size_;
    const std::size_t n = piece.size() < room ? piece.size() : room;
    piece.copy(text_ + size_, n);
    size_ += n;
    text_[size_] = '\0';
    return *this;
  }
  std::string_view View() const { return {text_, size_}; }
  // The line so far, NUL-terminated.
  const char* CString() const { return text_; }

 private:
  char text_[512] = {};
  std::size_t size_ = 0;
};

}  // namespace zelmik::internal
