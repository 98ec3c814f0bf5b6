// A DDS texture from the game's data, decoded and written as the PNG the image answers carry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dds.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vnk::assets::decode_dds_to_png(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
