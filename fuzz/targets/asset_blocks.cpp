// A Frostbite block stream (stored, zlib and zstd blocks; Oodle blocks need the game's
// library), decoded whole and to the length an index entry declares.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "blocks.hpp"
#include "fuzz_check.hpp"

using namespace vnk::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  const auto whole = decode_blocks(nullptr, stream);
  if (whole) {
    VNK_FUZZ_CHECK(whole->size() <= kMaxDecodedSize);
    const auto exact = decode_blocks(nullptr, stream, whole->size());
    VNK_FUZZ_CHECK(exact.has_value() && *exact == *whole);
  }
  (void)decode_blocks(nullptr, stream, size);
  return 0;
}
