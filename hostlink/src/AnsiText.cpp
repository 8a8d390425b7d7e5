/*
 * Converts text between UTF-16 and the ANSI code page, measuring with one API call and filling a
 * string of that size with a second.
 */
#include "zelmik/AnsiText.h"

#include <windows.h>

namespace zelmik {

std::string WideToAnsi(std::wstring_view text) {
  // The API fails on a length of 0, so empty text returns here.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  // The explicit length means no terminating NUL is counted; a failed measurement gives an empty
  // string.
  std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), length, result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring AnsiToWide(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return {};
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text, length, result.data(), size);
  return result;
}

}  // namespace zelmik
