// The pieces a bundle is made of, each from the same bytes: a CasBundle record and the
// bundle's BinarySb with its EBX table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toc.hpp"

using namespace vnk::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)read_cas_bundle(bytes);
  if (auto sb = open_binary_sb(bytes, nullptr)) (void)binary_sb_ebx(*sb);
  return 0;
}
