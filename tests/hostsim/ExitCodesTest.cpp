/*
 * Checks how a process exit code is put into words and how the imported DLL names are read from
 * the bytes of an executable. The test program's own file serves as the valid image, and damaged
 * copies of it check that the reader stays within its input.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ExitCodes.h"

namespace hostsim {
namespace {

// A code without a known meaning gives an empty result, so a caller can tell it from a described
// one.
TEST(ExitCodeMeaning, LoaderCodesInWordsAndAPluginsOwnCodeAlone) {
  EXPECT_EQ(ExitCodeMeaning(0xC0000135), "a DLL was not found");
  EXPECT_TRUE(ExitCodeMeaning(0xC0000005));
  EXPECT_FALSE(ExitCodeMeaning(0));
  EXPECT_FALSE(ExitCodeMeaning(7));
}

// Binary mode and stream buffer iterators keep every byte, including whitespace and line ends. A
// file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> OwnImage() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ImportedDlls, ReadsThisProgramsImports) {
  std::vector<std::string> dlls = ImportedDlls(OwnImage());
  // DLL names are case-insensitive, so they are lowered before the search.
  for (auto& dll : dlls)
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(std::find(dlls.begin(), dlls.end(), "kernel32.dll"), dlls.end()) << ::testing::PrintToString(dlls);
}

// Bytes cut anywhere, or with the offset of their PE header pointing
// anywhere, give fewer names or none (each cut is a copy of its exact size).
TEST(ImportedDlls, CutOrBentImagesGiveNothingBeyondTheirBytes) {
  const std::vector<std::uint8_t> image = OwnImage();
  const std::size_t whole = ImportedDlls(image).size();
  // The header offset fills bytes 0x3C to 0x3F: a size of 0x3F cuts off its last byte, 0x40 just
  // keeps it.
  for (std::size_t size : {std::size_t{0}, std::size_t{2}, std::size_t{0x3F}, std::size_t{0x40}, std::size_t{0x100},
                           std::size_t{0x400}, image.size() / 2, image.size() - 1}) {
    std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_LE(ImportedDlls(cut).size(), whole) << size;
  }
  // The largest offsets would wrap in 32-bit sums, and the last leaves two bytes for a four-byte
  // signature.
  for (std::uint32_t offset : {0u, 0x3Cu, 0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<std::uint32_t>(image.size() - 2)}) {
    std::vector<std::uint8_t> bent = image;
    std::memcpy(bent.data() + 0x3C, &offset, 4);
    EXPECT_TRUE(ImportedDlls(bent).empty()) << offset;
  }
  EXPECT_TRUE(ImportedDlls(std::vector<std::uint8_t>(4096, 0xFF)).empty());
}

}  // namespace
}  // namespace hostsim
