// The count of a text answer against the bytes that the reply block really
// has. The host's count n is any 32-bit value; `available` is any size, from
// an empty view to far more than the protocol's 1024 bytes. The length taken
// is then used to read a block of exactly `available` bytes, so that a
// length that overshoots is also caught as a heap overflow.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Check.h"
#include "FuzzInput.h"
#include "zelmik/Wire.h"

using namespace zelmik::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // n, then a flag byte (odd: a small block of up to 4096 bytes, which is
  // allocated and read; even: any size, only computed), the size, the bytes.
  FuzzInput input(data, size);
  const auto n = input.Take<std::int32_t>();
  const bool small = input.Take<std::uint8_t>() & 1;
  const auto requested = input.Take<std::uint64_t>();
  const std::size_t available = small ? requested % 4097 : static_cast<std::size_t>(requested);

  const std::size_t length = TextAnswerLength(n, available);
  FUZZ_CHECK(length <= available);
  if (n <= 0) {
    FUZZ_CHECK(length == 0);
  } else {
    FUZZ_CHECK(length <= static_cast<std::size_t>(n) - 1);
    // Nothing is lost: either all n - 1 bytes or the whole block.
    FUZZ_CHECK(length == static_cast<std::size_t>(n) - 1 || length == available);
  }

  if (small) {
    const std::vector<std::uint8_t> rest(input.Rest(), input.Rest() + input.Remaining());
    auto* block = new std::uint8_t[available];  // exactly the block, no slack
    std::fill(block, block + available, std::uint8_t(0x5A));
    std::copy_n(rest.begin(), std::min(rest.size(), available), block);
    const ByteView view(block, available);
    const ByteView answer = view.first(length);
    volatile std::uint32_t sum = 0;
    for (std::uint8_t b : answer) sum = sum + b;
    delete[] block;
  }
  return 0;
}
