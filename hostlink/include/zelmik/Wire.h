// The byte layouts of the Zelmik protocol, plugin side, as plain functions on
// bytes: the payload of every record a plugin sends, and the reading of what
// the host hands back.
//
// A plugin author does not need this header: the connector (Zelmik.h) builds
// and reads every record itself. It is here for the connector, for tests and
// fuzzers, and for host-side tools, which find the host's half of the layouts
// (the records the host sends, parsers of the plugin's records) in
// HostWire.h. Nothing here touches a window, so the layouts can be tested and
// fuzzed on their own, on any system.
//
// Every builder returns exactly the payload (COPYDATASTRUCT::lpData, with
// cbData its size). Conventions of every layout:
//  - integers are 32-bit signed little-endian, at the offsets given, aligned
//    or not (option records put the ID at offset 1);
//  - text fields run to the end of the payload, without a terminating NUL;
//  - text is in the system ANSI code page (the caller converts, see
//    AnsiText.h); only the wallpaper path travels as UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zelmik/Protocol.h"

namespace zelmik::wire {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// ---- Numbers -------------------------------------------------------------

// Bits 0-15 from lo, bits 16-31 from hi, as in MSG_SWITCHDESKTOP's wParam.
std::int32_t MakeLong(std::int16_t lo, std::int16_t hi);
// The low and high halves of a 32-bit value, each as 0..65535.
std::uint32_t LoWord(std::uint32_t value);
std::uint32_t HiWord(std::uint32_t value);
// Narrows to -32768..32767; any other value throws std::overflow_error.
std::int16_t NarrowToInt16(std::int64_t value);

// ---- Window handles -----------------------------------------------------------

// A window or icon handle as the protocol carries it: its low 32 bits.
// Windows keeps handles within 32 bits so that 32- and 64-bit processes can
// exchange them. A 64-bit plugin gets a 32-bit host's handle zero-extended in
// a wParam, while its own copy of the same handle may be sign-extended, so two
// handles name the same window when their low 32 bits agree. In a 32-bit
// plugin both are the whole handle.
constexpr std::uint32_t HandleOnWire(std::uint64_t handle) { return static_cast<std::uint32_t>(handle); }
constexpr bool SameHandleOnWire(std::uint64_t a, std::uint64_t b) { return HandleOnWire(a) == HandleOnWire(b); }

// ---- Plugin to host: record payloads --------------------------------------

// CD_CONNECT and CD_SHAREDMEMORY: the plugin name.      [0, n) name
Bytes NameRecord(std::string_view ansiName);
// CD_REGISTERHOTKEY.                                    [0,4) id  [4, n+4) name
Bytes RegisterHotkeyRecord(std::int32_t id, std::string_view ansiName);
// CD_REGISTEROPTION, type OPT_INTEGER or OPT_STRING.    [0] type  [1,5) id  [5, n+5) name
Bytes RegisterOptionRecord(std::uint8_t type, std::int32_t id, std::string_view ansiName);
// CD_SETOPTION with an integer value.                   [0] 1  [1,5) id  [5,9) value
Bytes SetIntegerOptionRecord(std::int32_t id, std::int32_t value);
// CD_SETOPTION with a text value.                       [0] 2  [1,5) id  [5, n+5) value
Bytes SetStringOptionRecord(std::int32_t id, std::string_view ansiValue);
// CD_INSERTMAINMENUITEM.                                [0,4) id  [4,8) icon  [8, n+8) name
Bytes InsertMainMenuItemRecord(std::int32_t id, std::uint32_t hIcon, std::string_view ansiName);
// CD_SETDESKTOPWALLPAPER. Force comes before Style in the payload, the
// reverse of the parameter order.   [0,4) desktop  [4,8) force  [8,12) style  [12, 2m+12) UTF-16LE path
Bytes SetDesktopWallpaperRecord(std::int32_t desktop, std::u16string_view wallpaper, std::int32_t style,
                                std::int32_t force);
// CD_GETDESKTOPNAME.                                    [0,4) desktop  [4,8) capacity 1024
Bytes GetDesktopNameRecord(std::int32_t desktop);
// CD_GETLANGUAGEFILE. The capacity stands first here.   [0,4) capacity 1024  [4,8) 0
Bytes GetLanguageFileRecord();

// ---- Host to plugin --------------------------------------------------------

// The four 16-bit arguments of NTF_SWITCHING, NTF_SWITCHED and
// NTF_SWITCHREQUEST.
struct SwitchArgs {
  std::int16_t FromDesktop;  // low half of lParam
  std::int16_t ToDesktop;    // high half of lParam
  std::int16_t Flags;        // low half of wParam
  std::int16_t Trigger;      // high half of wParam
};
// Splits the halves in the order above; a half above 32767 throws
// std::overflow_error, so no half ever stands for a negative number.
SwitchArgs DecodeSwitch(std::uint32_t wParam, std::uint32_t lParam);

// A CD_OPTIONVALUE record:  [0] type  [1,5) id  then
//   OPT_INTEGER: [5,9) value
//   OPT_STRING:  [5, cbData) ANSI text followed by one terminating byte
struct OptionValue {
  enum class Kind { None, Integer, String };
  Kind kind = Kind::None;
  std::int32_t id = 0;
  std::int32_t value = 0;  // Integer only
  ByteView text;           // String only: the text without its last byte, a view into the record
};
// Never reads a byte beyond the record. A record too short for its type and
// ID (under 5 bytes), an integer record under 9 bytes and an unknown type
// give Kind::None. A string record of exactly 5 bytes, which lacks even the
// terminating byte, throws std::invalid_argument.
OptionValue ParseOptionValue(ByteView record);

// How many bytes of the reply block hold the text of an answer whose count
// (the host's result, the terminating byte included) is n: none for n <= 0,
// else n - 1, and never more than `available`, the bytes the block really has.
std::size_t TextAnswerLength(std::int32_t n, std::size_t available);

// Little-endian helpers, unaligned.
std::int32_t ReadInt32(const std::uint8_t* at);
void WriteInt32(std::uint8_t* at, std::int32_t value);

}  // namespace zelmik::wire
