// A property that every input must keep. A broken one aborts, which libFuzzer
// reports as a crash and saves the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

// Reads a field byte by byte, independently of the parsers under test.
inline std::int32_t LittleEndianAt(const std::uint8_t* data, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                                   std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24);
}
