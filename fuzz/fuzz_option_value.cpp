// The option-value record, as the host sends it in WM_COPYDATA: the whole
// input is the record (lpData with cbData bytes). libFuzzer hands it over in
// a heap block of exactly that size, so a read past its end is caught.
#include <cstdint>
#include <stdexcept>

#include "Check.h"
#include "zelmik/HostWire.h"

using namespace zelmik;
using namespace zelmik::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView record(data, size);
  const std::uint8_t type = size > 0 ? data[0] : 0;

  OptionValue parsed;
  try {
    parsed = ParseOptionValue(record);
  } catch (const std::invalid_argument&) {
    // Only a string record without even its terminating byte is refused so.
    FUZZ_CHECK(size == 5 && type == OPT_STRING);
    return 0;
  }
  FUZZ_CHECK(!(size == 5 && type == OPT_STRING));

  if (size < 5) {
    FUZZ_CHECK(parsed.kind == OptionValue::Kind::None);
    return 0;
  }
  switch (parsed.kind) {
    case OptionValue::Kind::Integer: {
      FUZZ_CHECK(type == OPT_INTEGER && size >= 9);
      FUZZ_CHECK(parsed.id == LittleEndianAt(data, 1));
      FUZZ_CHECK(parsed.value == LittleEndianAt(data, 5));
      // What the host would build for these fields is the record's first 9 bytes.
      const Bytes rebuilt = IntegerOptionValueRecord(parsed.id, parsed.value);
      FUZZ_CHECK(rebuilt.size() == 9 && std::equal(rebuilt.begin(), rebuilt.end(), data));
      break;
    }
    case OptionValue::Kind::String: {
      FUZZ_CHECK(type == OPT_STRING && size >= 6);
      FUZZ_CHECK(parsed.id == LittleEndianAt(data, 1));
      // The text is the bytes from offset 5 up to, not including, the last one.
      FUZZ_CHECK(parsed.text.data() == data + 5);
      FUZZ_CHECK(parsed.text.size() == size - 6);
      const std::string_view text(reinterpret_cast<const char*>(parsed.text.data()), parsed.text.size());
      const Bytes rebuilt = StringOptionValueRecord(parsed.id, text);
      // The builder's terminating byte is 0; the record's may be anything.
      FUZZ_CHECK(rebuilt.size() == size && rebuilt.back() == 0);
      FUZZ_CHECK(std::equal(rebuilt.begin(), rebuilt.end() - 1, data));
      break;
    }
    case OptionValue::Kind::None:
      FUZZ_CHECK(type != OPT_STRING);
      FUZZ_CHECK(type != OPT_INTEGER || size < 9);
      FUZZ_CHECK(parsed.id == 0 && parsed.value == 0 && parsed.text.empty());
      break;
  }
  return 0;
}
