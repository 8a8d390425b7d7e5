// Builder to parser: records built from arbitrary fields have exactly the
// sizes of their layouts and parse back to the same fields, on both sides of
// the protocol (the plugin's requests and the host's option values).
#include <cstdint>
#include <string>

#include "Check.h"
#include "FuzzInput.h"
#include "zelmik/HostWire.h"

using namespace zelmik;
using namespace zelmik::wire;

namespace {

bool SameText(ByteView bytes, std::string_view text) {
  return bytes.size() == text.size() && std::equal(text.begin(), text.end(), bytes.begin(),
                                                   [](char c, std::uint8_t b) { return std::uint8_t(c) == b; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // id, value, style, type, icon, the length of the text (one byte, in
  // steps of 8), the text, then the wallpaper path from what is left.
  FuzzInput input(data, size);
  const auto id = input.Take<std::int32_t>();
  const auto value = input.Take<std::int32_t>();
  const auto style = input.Take<std::int32_t>();
  const auto type = input.Take<std::uint8_t>();
  const auto icon = input.Take<std::uint32_t>();
  const std::string text = input.TakeText(std::size_t(input.Take<std::uint8_t>()) * 8);
  std::u16string path;
  while (input.Remaining() >= 2) path.push_back(input.Take<char16_t>());
  const std::size_t n = text.size();

  FUZZ_CHECK(NameRecord(text).size() == n);
  FUZZ_CHECK(SameText(NameRecord(text), text));

  const Bytes hotkey = RegisterHotkeyRecord(id, text);
  FUZZ_CHECK(hotkey.size() == n + 4);
  const auto h = ParseRegisterHotkey(hotkey);
  FUZZ_CHECK(h && h->id == id && h->text == text);

  const Bytes registration = RegisterOptionRecord(type, id, text);
  FUZZ_CHECK(registration.size() == n + 5);
  const auto o = ParseOptionRecord(registration);
  FUZZ_CHECK(o && o->type == type && o->id == id && SameText(o->rest, text));

  const Bytes setInteger = SetIntegerOptionRecord(id, value);
  FUZZ_CHECK(setInteger.size() == 9);
  const auto si = ParseOptionRecord(setInteger);
  FUZZ_CHECK(si && si->type == OPT_INTEGER && si->id == id && si->rest.size() == 4 &&
             ReadInt32(si->rest.data()) == value);

  const Bytes setString = SetStringOptionRecord(id, text);
  FUZZ_CHECK(setString.size() == n + 5);
  const auto ss = ParseOptionRecord(setString);
  FUZZ_CHECK(ss && ss->type == OPT_STRING && ss->id == id && SameText(ss->rest, text));

  const Bytes menu = InsertMainMenuItemRecord(id, icon, text);
  FUZZ_CHECK(menu.size() == n + 8);
  const auto m = ParseInsertMainMenuItem(menu);
  FUZZ_CHECK(m && m->id == id && m->hIcon == icon && m->name == text);

  const Bytes wallpaper = SetDesktopWallpaperRecord(value, path, style, id);
  FUZZ_CHECK(wallpaper.size() == 2 * path.size() + 12);
  const auto w = ParseSetDesktopWallpaper(wallpaper);
  FUZZ_CHECK(w && w->desktop == value && w->style == style && w->force == id && w->wallpaper == path);

  const auto d = ParseGetDesktopName(GetDesktopNameRecord(value));
  FUZZ_CHECK(GetDesktopNameRecord(value).size() == 8);
  FUZZ_CHECK(d && d->desktop == value && d->capacity == std::int32_t(REPLY_BLOCK_SIZE));
  const Bytes language = GetLanguageFileRecord();
  FUZZ_CHECK(language.size() == 8 && ParseGetLanguageFileCapacity(language) == std::int32_t(REPLY_BLOCK_SIZE) &&
             ReadInt32(language.data() + 4) == 0);

  // The host's option values, as the plugin parses them.
  const OptionValue iv = ParseOptionValue(IntegerOptionValueRecord(id, value));
  FUZZ_CHECK(iv.kind == OptionValue::Kind::Integer && iv.id == id && iv.value == value);
  const Bytes stringRecord = StringOptionValueRecord(id, text);
  FUZZ_CHECK(stringRecord.size() == n + 6);
  const OptionValue sv = ParseOptionValue(stringRecord);
  FUZZ_CHECK(sv.kind == OptionValue::Kind::String && sv.id == id && SameText(sv.text, text));

  // Unaligned integers survive a write and a read at any offset.
  std::uint8_t buffer[7] = {};
  const std::size_t at = std::uint32_t(value) % 4;
  WriteInt32(buffer + at, id);
  FUZZ_CHECK(ReadInt32(buffer + at) == id);
  return 0;
}
