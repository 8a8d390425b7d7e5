// The host's half of the Zelmik byte layouts, for host-side tools and tests:
// the records a host sends to a plugin, and parsers of the records a plugin
// sends to its host. A host simulator, a conformance checker or a test that
// plays the host uses them; a plugin never does (Zelmik.h is all it needs).
//
// Like Wire.h, whose types and conventions these functions share, they are
// plain functions on bytes, without Win32, and never read beyond the bytes
// they are given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zelmik/Wire.h"

namespace zelmik::wire {

// ---- Host to plugin: CD_OPTIONVALUE records as the host sends them ---------

//                                                       [0] 1  [1,5) id  [5,9) value
Bytes IntegerOptionValueRecord(std::int32_t id, std::int32_t value);
// Appends the terminating byte that the plugin drops.   [0] 2  [1,5) id  [5, n+5) value  [n+5] 0
Bytes StringOptionValueRecord(std::int32_t id, std::string_view ansiValue);

// ---- Plugin to host: parsers of the plugin's record payloads ---------------

// Each gives nullopt when the payload is shorter than the fixed fields of its
// layout. Text and byte fields are views into the payload: keep the payload
// alive while you use them.
struct IdAndText {
  std::int32_t id;
  std::string_view text;
};
struct OptionRecord {
  std::uint8_t type;
  std::int32_t id;
  ByteView rest;
};  // rest: name, text or value bytes
struct MenuItemRecord {
  std::int32_t id;
  std::uint32_t hIcon;
  std::string_view name;
};
struct WallpaperRecord {
  std::int32_t desktop;
  std::int32_t force;
  std::int32_t style;
  std::u16string wallpaper;
};
struct DesktopNameQuery {
  std::int32_t desktop;
  std::int32_t capacity;
};

std::optional<IdAndText> ParseRegisterHotkey(ByteView payload);              // CD_REGISTERHOTKEY
std::optional<OptionRecord> ParseOptionRecord(ByteView payload);             // CD_REGISTEROPTION, CD_SETOPTION
std::optional<MenuItemRecord> ParseInsertMainMenuItem(ByteView payload);     // CD_INSERTMAINMENUITEM
std::optional<WallpaperRecord> ParseSetDesktopWallpaper(ByteView payload);   // odd trailing byte ignored
std::optional<DesktopNameQuery> ParseGetDesktopName(ByteView payload);       // CD_GETDESKTOPNAME
std::optional<std::int32_t> ParseGetLanguageFileCapacity(ByteView payload);  // CD_GETLANGUAGEFILE

}  // namespace zelmik::wire
