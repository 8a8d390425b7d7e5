/*
 * Turns values into text of a fixed, single-line shape. The functions are independent of each
 * other, except that HexHandle goes through Hex32, and they keep no state.
 */
#include "Format.h"

#include <cstdio>

namespace hostsim {

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string HexHandle(const void* handle) {
  // Window handles carry only 32 significant bits even in a 64-bit process, so the narrowing loses
  // nothing.
  return Hex32(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
}

std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  // Iterating as unsigned char keeps bytes from 0x80 up positive, so that 0xE9 prints as \xE9 and
  // not sign-extended.
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

std::string UsageRow(std::string_view name, std::string_view argument, std::string_view help, std::size_t width) {
  std::string line = "  ";
  line.append(name);
  if (!argument.empty()) line.append(" ").append(argument);
  // The 4 are the two leading spaces and a gap of at least two: with width 6, "  -x N" is filled
  // up to 10 columns. A longer row would be cut here, so width must cover the longest one.
  line.resize(width + 4, ' ');
  return line.append(help).append("\n");
}

}  // namespace hostsim
