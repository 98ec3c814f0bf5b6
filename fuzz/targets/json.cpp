// The strict JSON reader, both object flavours, and the writers: what the program writes
// from a value it read reads back as the same value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "vnk/core/json.hpp"

using namespace vnk::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = parse_json_strict(text);
  const auto ordered = parse_json_strict_ordered(text);
  VNK_FUZZ_CHECK(value.has_value() == ordered.has_value());
  if (!value) return 0;
  for (const std::string& written : {json_compact(*value), json_pretty(*value), json_compact(*ordered),
                                     json_pretty(*ordered)}) {
    const auto back = parse_json_strict(written);
    VNK_FUZZ_CHECK(back.has_value() && *back == *value);
  }
  (void)describe_json_value(*value);
  return 0;
}
