// Conversion between the connector's UTF-16 strings and the system ANSI code
// page, in which the host protocol carries text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zelmik {

// Characters that the code page cannot represent are converted as the
// system's ANSI conversion does (usually to '?').
std::string WideToAnsi(std::wstring_view text);

// Converts exactly these bytes, NULs included, and nothing after them.
std::wstring AnsiToWide(std::span<const unsigned char> bytes);

}  // namespace zelmik
