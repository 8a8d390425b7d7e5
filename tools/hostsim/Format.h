// Small formatting helpers for the transcript: every value the simulator
// prints goes through these, so that lines keep one shape.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hostsim {

// 0x0001002A: window handles and raw 32-bit values.
std::string Hex32(std::uint32_t value);
// A window handle as it travels in the protocol: its 32-bit value in hex.
std::string HexHandle(const void* handle);
// Text between double quotes; quote, backslash and bytes outside printable
// ASCII are escaped (\" \\ \xHH), so that any ANSI byte string prints on one line.
std::string Quote(std::string_view bytes);
// "01 02 FF"
std::string HexBytes(std::span<const std::uint8_t> bytes);
// One row of a usage list: "  name argument", padded to `width` + 4 columns,
// then the help text and a newline. `width` is the longest "name argument".
std::string UsageRow(std::string_view name, std::string_view argument, std::string_view help, std::size_t width);

}  // namespace hostsim
