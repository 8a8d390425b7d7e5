/*
 * Reads two facts about an executable on disk: its size, asked of the file system, and the DLL
 * names in its import table, parsed from the raw bytes. The parser follows offsets found in the
 * file, so its reads are bounded by the file's length.
 */
#include "PeImage.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

namespace {

// An offset past the end yields 0, so a missing or truncated file fails the signature test and
// gives an empty list.
std::uint32_t U32(const std::vector<char>& image, std::size_t at) {
  std::uint32_t v = 0;
  if (at + 4 <= image.size()) std::memcpy(&v, image.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::vector<char>& image, std::size_t at) {
  std::uint16_t v = 0;
  if (at + 2 <= image.size()) std::memcpy(&v, image.data() + at, 2);
  return v;
}

}  // namespace

std::string ImportedDlls(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t pe = U32(image, 0x3C);
  if (U32(image, pe) != 0x4550) return {};
  std::size_t sections = U16(image, pe + 6);
  std::size_t optional = pe + 24;
  std::size_t optionalSize = U16(image, pe + 20);
  std::uint32_t importRva = U32(image, optional + 104);  // data directory 1 of a PE32 header
  // Translates an address of the loaded image into a file offset.
  auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
    for (std::size_t s = 0; s < sections; ++s) {
      std::size_t header = optional + optionalSize + 40 * s;
      std::uint32_t va = U32(image, header + 12), size = U32(image, header + 16), raw = U32(image, header + 20);
      // With va 0x1000, size 0x200 and raw 0x400, address 0x1010 becomes offset 0x410.
      if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    // No section holds the address: the file's length as offset ends the caller's loop.
    return image.size();
  };
  std::string names;
  for (std::size_t d = offsetOf(importRva); d + 20 <= image.size(); d += 20) {
    std::uint32_t nameRva = U32(image, d + 12);
    // A descriptor without a name ends the table.
    if (!nameRva) break;
    std::size_t at = offsetOf(nameRva);
    if (at >= image.size()) break;
    if (!names.empty()) names += ' ';
    names += std::string(image.data() + at, strnlen(image.data() + at, image.size() - at));
  }
  return names;
}

}  // namespace bench
