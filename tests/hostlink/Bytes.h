// Byte sequences written as in the layout tables, and printed as hex in
// failure messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace hostlink_tests {

using Bytes = std::vector<std::uint8_t>;

inline std::string Hex(const Bytes& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X ", b);
    out += two;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Concatenates groups, so that a case reads like its layout: {{1}, {1,0,0,0}, Ascii("Desktop")}.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace hostlink_tests
