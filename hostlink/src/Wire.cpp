/*
 * Turns requests and notifications into the byte layouts that plugin and host exchange, and back
 * again. Each builder chains Writer calls in layout order and takes the finished buffer; the
 * parsers check the size first and then read the same offsets. Numbers are 32-bit and
 * little-endian whatever the machine, and text runs to the end of the record without a length
 * field. The functions share no state, so they may be called in any order.
 */
#include "zelmik/Wire.h"

#include <algorithm>
#include <stdexcept>

#include "zelmik/HostWire.h"

namespace zelmik::wire {

// The caller must guarantee four readable bytes; no alignment is needed. Each byte is widened to
// unsigned before its shift, so a top byte of 0x80 or more never shifts into a sign bit: FE FF FF
// FF gives -2.
std::int32_t ReadInt32(const std::uint8_t* at) {
  const std::uint32_t v = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                          std::uint32_t(at[3]) << 24;
  return static_cast<std::int32_t>(v);
}

void WriteInt32(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  at[0] = std::uint8_t(v);
  at[1] = std::uint8_t(v >> 8);
  at[2] = std::uint8_t(v >> 16);
  at[3] = std::uint8_t(v >> 24);
}

// Going through uint16_t stops a negative low half from spreading its sign over the high one: lo =
// -1, hi = 2 gives 0x0002FFFF.
std::int32_t MakeLong(std::int16_t lo, std::int16_t hi) {
  const std::uint32_t v = std::uint32_t(std::uint16_t(lo)) | std::uint32_t(std::uint16_t(hi)) << 16;
  return static_cast<std::int32_t>(v);
}

std::uint32_t LoWord(std::uint32_t value) { return value & 0xFFFFu; }
std::uint32_t HiWord(std::uint32_t value) { return (value >> 16) & 0xFFFFu; }

std::int16_t NarrowToInt16(std::int64_t value) {
  // Throws instead of truncating. An unsigned word keeps its value in the 64-bit parameter, so
  // 0xFFFF arrives as 65535 and is refused, not read as -1.
  if (value < -32768 || value > 32767) throw std::overflow_error("value does not fit in 16 bits");
  return static_cast<std::int16_t>(value);
}

namespace {

// Builds a payload field by field, in layout order.
class Writer {
 public:
  // Only reserves: the size is a capacity hint, and the record's length is what gets appended.
  explicit Writer(std::size_t size) { bytes_.reserve(size); }
  Writer& Byte(std::uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  Writer& Int32(std::int32_t v) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    WriteInt32(bytes_.data() + at, v);
    return *this;
  }
  Writer& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Writer& Utf16(std::u16string_view text) {
    // Low byte first, without a terminator: 0x20AC becomes AC 20.
    for (char16_t unit : text) Byte(std::uint8_t(unit)).Byte(std::uint8_t(unit >> 8));
    return *this;
  }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

std::string_view AsText(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

Bytes NameRecord(std::string_view ansiName) { return Writer(ansiName.size()).Text(ansiName).Take(); }

Bytes RegisterHotkeyRecord(std::int32_t id, std::string_view ansiName) {
  return Writer(4 + ansiName.size()).Int32(id).Text(ansiName).Take();
}

Bytes RegisterOptionRecord(std::uint8_t type, std::int32_t id, std::string_view ansiName) {
  return Writer(5 + ansiName.size()).Byte(type).Int32(id).Text(ansiName).Take();
}

Bytes SetIntegerOptionRecord(std::int32_t id, std::int32_t value) {
  return Writer(9).Byte(OPT_INTEGER).Int32(id).Int32(value).Take();
}

Bytes SetStringOptionRecord(std::int32_t id, std::string_view ansiValue) {
  return Writer(5 + ansiValue.size()).Byte(OPT_STRING).Int32(id).Text(ansiValue).Take();
}

Bytes InsertMainMenuItemRecord(std::int32_t id, std::uint32_t hIcon, std::string_view ansiName) {
  return Writer(8 + ansiName.size()).Int32(id).Int32(static_cast<std::int32_t>(hIcon)).Text(ansiName).Take();
}

Bytes SetDesktopWallpaperRecord(std::int32_t desktop, std::u16string_view wallpaper, std::int32_t style,
                                std::int32_t force) {
  // Force goes before style here, the reverse of the parameter order.
  return Writer(12 + 2 * wallpaper.size()).Int32(desktop).Int32(force).Int32(style).Utf16(wallpaper).Take();
}

Bytes GetDesktopNameRecord(std::int32_t desktop) {
  return Writer(8).Int32(desktop).Int32(static_cast<std::int32_t>(REPLY_BLOCK_SIZE)).Take();
}

Bytes GetLanguageFileRecord() { return Writer(8).Int32(static_cast<std::int32_t>(REPLY_BLOCK_SIZE)).Int32(0).Take(); }

SwitchArgs DecodeSwitch(std::uint32_t wParam, std::uint32_t lParam) {
  // The order of the checks is the order of the arguments.
  const std::int16_t from = NarrowToInt16(LoWord(lParam));
  const std::int16_t to = NarrowToInt16(HiWord(lParam));
  const std::int16_t flags = NarrowToInt16(LoWord(wParam));
  const std::int16_t trigger = NarrowToInt16(HiWord(wParam));
  return {from, to, flags, trigger};
}

OptionValue ParseOptionValue(ByteView record) {
  OptionValue result;
  // Type byte and ID take five bytes; a shorter record, or one of an unknown type, yields the
  // untouched default result.
  if (record.size() < 5) return result;
  const std::uint8_t type = record[0];
  const std::int32_t id = ReadInt32(record.data() + 1);
  if (type == OPT_INTEGER) {
    if (record.size() < 9) return result;
    result.kind = OptionValue::Kind::Integer;
    result.id = id;
    result.value = ReadInt32(record.data() + 5);
  } else if (type == OPT_STRING) {
    // Without this check, size() - 6 would wrap around.
    if (record.size() == 5) throw std::invalid_argument("string option record without its terminating byte");
    result.kind = OptionValue::Kind::String;
    result.id = id;
    // Drops the last byte, the terminator: a 9-byte record holds 3 bytes of text. The text is a
    // view, valid only as long as the record's bytes.
    result.text = record.subspan(5, record.size() - 6);
  }
  return result;
}

std::size_t TextAnswerLength(std::int32_t n, std::size_t available) {
  // Tested before the cast, which would turn a negative count into a huge one.
  if (n <= 0) return 0;
  // The count includes one byte beyond the text, and the block caps it: with 64 available, 6 gives
  // 5 and 200 gives 64.
  return std::min(static_cast<std::size_t>(n) - 1, available);
}

// ---- The host's half (HostWire.h) -------------------------------------------

Bytes IntegerOptionValueRecord(std::int32_t id, std::int32_t value) {
  return Writer(9).Byte(OPT_INTEGER).Int32(id).Int32(value).Take();
}

Bytes StringOptionValueRecord(std::int32_t id, std::string_view ansiValue) {
  // Six is type, ID and the closing zero that ParseOptionValue strips again.
  return Writer(6 + ansiValue.size()).Byte(OPT_STRING).Int32(id).Text(ansiValue).Byte(0).Take();
}

std::optional<IdAndText> ParseRegisterHotkey(ByteView payload) {
  if (payload.size() < 4) return std::nullopt;
  // Exactly four bytes give an empty text. The text points into the payload, which must outlive
  // it.
  return IdAndText{ReadInt32(payload.data()), AsText(payload.subspan(4))};
}

std::optional<OptionRecord> ParseOptionRecord(ByteView payload) {
  if (payload.size() < 5) return std::nullopt;
  return OptionRecord{payload[0], ReadInt32(payload.data() + 1), payload.subspan(5)};
}

std::optional<MenuItemRecord> ParseInsertMainMenuItem(ByteView payload) {
  if (payload.size() < 8) return std::nullopt;
  return MenuItemRecord{ReadInt32(payload.data()), static_cast<std::uint32_t>(ReadInt32(payload.data() + 4)),
                        AsText(payload.subspan(8))};
}

std::optional<WallpaperRecord> ParseSetDesktopWallpaper(ByteView payload) {
  if (payload.size() < 12) return std::nullopt;
  WallpaperRecord r{ReadInt32(payload.data()), ReadInt32(payload.data() + 4), ReadInt32(payload.data() + 8), {}};
  // Units are assembled from bytes, so the payload needs no alignment; an odd last byte is
  // ignored.
  for (std::size_t i = 12; i + 1 < payload.size(); i += 2)
    r.wallpaper.push_back(static_cast<char16_t>(payload[i] | payload[i + 1] << 8));
  return r;
}

std::optional<DesktopNameQuery> ParseGetDesktopName(ByteView payload) {
  if (payload.size() < 8) return std::nullopt;
  return DesktopNameQuery{ReadInt32(payload.data()), ReadInt32(payload.data() + 4)};
}

std::optional<std::int32_t> ParseGetLanguageFileCapacity(ByteView payload) {
  // Both numbers must be present, though only the first, the capacity, is read.
  if (payload.size() < 8) return std::nullopt;
  return ReadInt32(payload.data());
}

}  // namespace zelmik::wire
