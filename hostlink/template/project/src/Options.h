// The plugin's options, which the host stores for it: their IDs, their names
// in the host and the values the plugin works with.
#pragma once

#include <cstdint>
#include <string>

namespace option {
inline constexpr std::int32_t kEnabledId = 1;
inline constexpr wchar_t kEnabledName[] = L"Enabled";
inline constexpr std::int32_t kNoteId = 2;
inline constexpr wchar_t kNoteName[] = L"Note";
}  // namespace option

struct Options {
  bool enabled = true;
  std::wstring note;

  bool operator==(const Options&) const = default;
};
