// The 16-bit halves of the switch notifications and the range-checked
// narrowing, for any wParam and lParam and any 64-bit value.
#include <cstdint>
#include <stdexcept>

#include "Check.h"
#include "FuzzInput.h"
#include "zelmik/Wire.h"

using namespace zelmik::wire;

// Take cuts the fields off the input in turn, so the order of these calls fixes which bytes become
// wParam, lParam and wide.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const auto wParam = input.Take<std::uint32_t>();
  const auto lParam = input.Take<std::uint32_t>();
  const auto wide = input.Take<std::int64_t>();

  for (const std::uint32_t value : {wParam, lParam}) {
    FUZZ_CHECK(LoWord(value) <= 0xFFFF && HiWord(value) <= 0xFFFF);
    FUZZ_CHECK((HiWord(value) << 16 | LoWord(value)) == value);
  }

  // A half is read as unsigned, 0 to 65535, and has to fit a signed 16-bit field. lParam
  // 0x00020001 gives desktops 1 and 2, while a half of 0x8000 is 32768, and then DecodeSwitch has
  // to throw.
  const bool fits = LoWord(lParam) <= 32767 && HiWord(lParam) <= 32767 && LoWord(wParam) <= 32767 &&
                    HiWord(wParam) <= 32767;
  try {
    const SwitchArgs a = DecodeSwitch(wParam, lParam);
    FUZZ_CHECK(fits);
    FUZZ_CHECK(a.FromDesktop == std::int32_t(LoWord(lParam)) && a.ToDesktop == std::int32_t(HiWord(lParam)));
    FUZZ_CHECK(a.Flags == std::int32_t(LoWord(wParam)) && a.Trigger == std::int32_t(HiWord(wParam)));
    FUZZ_CHECK(a.FromDesktop >= 0 && a.ToDesktop >= 0 && a.Flags >= 0 && a.Trigger >= 0);
    // The host builds wParam the way the plugin builds MSG_SWITCHDESKTOP's.
    FUZZ_CHECK(static_cast<std::uint32_t>(MakeLong(a.Flags, a.Trigger)) == wParam);
    FUZZ_CHECK(static_cast<std::uint32_t>(MakeLong(a.FromDesktop, a.ToDesktop)) == lParam);
  } catch (const std::overflow_error&) {
    FUZZ_CHECK(!fits);
  }

  // Both edges count as in range: -32768 and 32767 have to come back unchanged, -32769 and 32768
  // have to throw.
  try {
    const std::int16_t narrowed = NarrowToInt16(wide);
    FUZZ_CHECK(wide >= -32768 && wide <= 32767 && narrowed == wide);
  } catch (const std::overflow_error&) {
    FUZZ_CHECK(wide < -32768 || wide > 32767);
  }

  // MakeLong keeps both halves' bits, signs included.
  const auto lo = static_cast<std::int16_t>(wParam);
  const auto hi = static_cast<std::int16_t>(lParam);
  const auto both = static_cast<std::uint32_t>(MakeLong(lo, hi));
  // The casts to uint16_t matter for negative halves: -1 has to compare as 65535, whereas a plain
  // int16_t would be widened to -1 and not match.
  FUZZ_CHECK(LoWord(both) == std::uint16_t(lo) && HiWord(both) == std::uint16_t(hi));
  return 0;
}
