// The host-side parsers of the plugin's records, which a host (and the host
// simulator) runs on whatever a plugin sends. The first input byte picks the
// parser, the rest is the payload, copied into a heap block of exactly its
// size. Every parse must stay inside the payload, read its fields at their
// offsets, and give back, through the matching builder, the payload itself.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "Check.h"
#include "zelmik/HostWire.h"

using namespace zelmik;
using namespace zelmik::wire;

namespace {

// The sizes are compared first because std::equal takes its length from the built record alone: a
// longer record would otherwise read past the payload's end.
bool Same(const Bytes& built, ByteView payload) {
  return built.size() == payload.size() && std::equal(built.begin(), built.end(), payload.begin());
}

// An empty field may sit one past the last byte: at offset 5 of a 5-byte payload, with length 0,
// it still counts as inside.
bool Inside(const void* begin, std::size_t length, ByteView payload) {
  const auto* p = static_cast<const std::uint8_t*>(begin);
  return p >= payload.data() && p + length <= payload.data() + payload.size();
}

std::string_view AsText(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The presence check comes before any field read, so LittleEndianAt touches four bytes only once
// the payload is known to hold them. The text may be empty, but must still point just behind the
// id.
void Hotkey(ByteView p) {
  const auto r = ParseRegisterHotkey(p);
  FUZZ_CHECK(r.has_value() == (p.size() >= 4));
  if (!r) return;
  FUZZ_CHECK(r->id == LittleEndianAt(p.data(), 0));
  FUZZ_CHECK(r->text.data() == reinterpret_cast<const char*>(p.data()) + 4 && r->text.size() == p.size() - 4);
  FUZZ_CHECK(Same(RegisterHotkeyRecord(r->id, r->text), p));
}

void Option(ByteView p) {
  const auto r = ParseOptionRecord(p);
  FUZZ_CHECK(r.has_value() == (p.size() >= 5));
  if (!r) return;
  FUZZ_CHECK(r->type == p[0] && r->id == LittleEndianAt(p.data(), 1));
  FUZZ_CHECK(r->rest.data() == p.data() + 5 && r->rest.size() == p.size() - 5);
  FUZZ_CHECK(Inside(r->rest.data(), r->rest.size(), p));
  FUZZ_CHECK(Same(RegisterOptionRecord(r->type, r->id, AsText(r->rest)), p));
  // This builder takes the value as a number, so it can only reproduce a rest of exactly four
  // bytes, a 9-byte payload in all. Text has no such limit below.
  if (r->type == OPT_INTEGER && r->rest.size() == 4)
    FUZZ_CHECK(Same(SetIntegerOptionRecord(r->id, LittleEndianAt(r->rest.data(), 0)), p));
  if (r->type == OPT_STRING) FUZZ_CHECK(Same(SetStringOptionRecord(r->id, AsText(r->rest)), p));
}

void MenuItem(ByteView p) {
  const auto r = ParseInsertMainMenuItem(p);
  FUZZ_CHECK(r.has_value() == (p.size() >= 8));
  if (!r) return;
  FUZZ_CHECK(r->id == LittleEndianAt(p.data(), 0));
  // The cast compares bit patterns: bytes FF FF FF FF read as -1 but must match an unsigned
  // 4294967295.
  FUZZ_CHECK(r->hIcon == static_cast<std::uint32_t>(LittleEndianAt(p.data(), 4)));
  FUZZ_CHECK(Inside(r->name.data(), r->name.size(), p) && r->name.size() == p.size() - 8);
  FUZZ_CHECK(Same(InsertMainMenuItemRecord(r->id, r->hIcon, r->name), p));
}

void Wallpaper(ByteView p) {
  const auto r = ParseSetDesktopWallpaper(p);
  FUZZ_CHECK(r.has_value() == (p.size() >= 12));
  if (!r) return;
  FUZZ_CHECK(r->desktop == LittleEndianAt(p.data(), 0));
  FUZZ_CHECK(r->force == LittleEndianAt(p.data(), 4));
  FUZZ_CHECK(r->style == LittleEndianAt(p.data(), 8));
  // A 17-byte payload has 5 bytes behind the 12-byte header, giving 2 code units; the rebuilt
  // record is then compared with the first 16 bytes.
  FUZZ_CHECK(r->wallpaper.size() == (p.size() - 12) / 2);
  // An odd trailing byte is no code unit and is dropped.
  FUZZ_CHECK(Same(SetDesktopWallpaperRecord(r->desktop, r->wallpaper, r->style, r->force),
                  p.first(p.size() - (p.size() - 12) % 2)));
}

void DesktopName(ByteView p) {
  const auto r = ParseGetDesktopName(p);
  FUZZ_CHECK(r.has_value() == (p.size() >= 8));
  if (!r) return;
  FUZZ_CHECK(r->desktop == LittleEndianAt(p.data(), 0) && r->capacity == LittleEndianAt(p.data(), 4));
  // The builder is given only the desktop, so other capacities and longer payloads, which the
  // parser also accepts, cannot be rebuilt.
  if (p.size() == 8 && r->capacity == std::int32_t(REPLY_BLOCK_SIZE))
    FUZZ_CHECK(Same(GetDesktopNameRecord(r->desktop), p));
}

void LanguageFile(ByteView p) {
  const auto r = ParseGetLanguageFileCapacity(p);
  FUZZ_CHECK(r.has_value() == (p.size() >= 8));
  if (!r) return;
  FUZZ_CHECK(*r == LittleEndianAt(p.data(), 0));
  // The builder takes no arguments and makes one fixed record, so only a payload with these exact
  // fields can equal it.
  if (p.size() == 8 && *r == std::int32_t(REPLY_BLOCK_SIZE) && LittleEndianAt(p.data(), 4) == 0)
    FUZZ_CHECK(Same(GetLanguageFileRecord(), p));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a selector byte there is nothing to pick, and size - 1 would wrap around.
  if (size == 0) return 0;
  const std::size_t length = size - 1;
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length]);
  std::copy_n(data + 1, length, copy.get());
  const ByteView payload(copy.get(), length);
  // Every byte value picks a parser: 6 gives Hotkey again, 255 gives Wallpaper. A new case needs a
  // larger modulus, which also changes what existing inputs select.
  switch (data[0] % 6) {
    case 0: Hotkey(payload); break;
    case 1: Option(payload); break;
    case 2: MenuItem(payload); break;
    case 3: Wallpaper(payload); break;
    case 4: DesktopName(payload); break;
    case 5: LanguageFile(payload); break;
  }
  return 0;
}
