#include "ExitCodes.h"

#include <cstring>

namespace hostsim {
namespace {

struct Meaning {
  std::uint32_t code;
  const char* words;
};

// The codes with which the loader, the C runtime and a crash end a process
// before it could have registered.
constexpr Meaning kMeanings[] = {
    {0xC0000135, "a DLL was not found"},
    {0xC0000139, "a function that it imports is missing from its DLL"},
    {0xC0000142, "a DLL failed to initialise"},
    {0xC000007B, "not a valid image for this system (a 64-bit DLL in a 32-bit process, or the reverse?)"},
    {0xC0000005, "an access violation: it crashed"},
    {0xC00000FD, "a stack overflow"},
    {0xC0000409, "the C runtime found its stack overrun, or abort was called"},
    {0xC000001D, "an illegal instruction"},
    {0xC0000094, "an integer division by zero"},
    {0xE06D7363, "a C++ exception that nothing caught"},
    {0x40000015, "abort was called (a fatal error of the C runtime)"},
};

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;  // little-endian, as every PE field
}

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool Fits(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t size) {
  return at <= bytes.size() && size <= bytes.size() - at;
}

}  // namespace

std::optional<std::string> ExitCodeMeaning(std::uint32_t code) {
  for (const Meaning& meaning : kMeanings)
    if (meaning.code == code) return meaning.words;
  return std::nullopt;
}

std::vector<std::string> ImportedDlls(std::span<const std::uint8_t> image) {
  if (!Fits(image, 0, 0x40) || image[0] != 'M' || image[1] != 'Z') return {};
  const std::uint32_t pe = Read32(image, 0x3C);
  if (!Fits(image, pe, 24) || std::memcmp(image.data() + pe, "PE\0\0", 4) != 0) return {};
  const std::uint16_t sections = Read16(image, pe + 6);
  const std::uint16_t optionalSize = Read16(image, pe + 20);
  const std::uint64_t optional = pe + 24;
  if (!Fits(image, optional, optionalSize) || optionalSize < 2) return {};
  // The data directories sit after the optional header's fixed part, which
  // is longer in a 64-bit image; the import directory is the second one.
  const std::uint16_t magic = Read16(image, optional);
  const std::uint64_t directories = optional + (magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0);
  if (directories == optional || !Fits(image, directories + 8, 8) || directories + 16 > optional + optionalSize)
    return {};
  const std::uint32_t importRva = Read32(image, directories + 8);
  const std::uint64_t sectionTable = optional + optionalSize;
  if (importRva == 0 || !Fits(image, sectionTable, std::uint64_t{sections} * 40)) return {};
  // An address of the loaded image, as an offset in the file.
  auto offsetOf = [&](std::uint32_t rva) -> std::optional<std::uint64_t> {
    for (std::uint16_t i = 0; i < sections; ++i) {
      const std::uint64_t section = sectionTable + std::uint64_t{i} * 40;
      const std::uint32_t virtualSize = Read32(image, section + 8), address = Read32(image, section + 12);
      const std::uint32_t rawSize = Read32(image, section + 16), raw = Read32(image, section + 20);
      const std::uint32_t size = virtualSize > rawSize ? virtualSize : rawSize;
      if (rva >= address && rva - address < size) return std::uint64_t{raw} + (rva - address);
    }
    return std::nullopt;
  };
  std::vector<std::string> names;
  auto descriptor = offsetOf(importRva);
  // Each descriptor is 20 bytes, its name's address at 12; an all-zero one ends the list.
  for (; descriptor && Fits(image, *descriptor, 20) && names.size() < 256; *descriptor += 20) {
    const std::uint32_t nameRva = Read32(image, *descriptor + 12);
    if (nameRva == 0) break;
    auto name = offsetOf(nameRva);
    if (!name || !Fits(image, *name, 1)) break;
    std::string text;
    for (std::uint64_t at = *name; at < image.size() && image[at] != 0 && text.size() < 260; ++at)
      text += static_cast<char>(image[at]);
    names.push_back(text);
  }
  return names;
}

}  // namespace hostsim
