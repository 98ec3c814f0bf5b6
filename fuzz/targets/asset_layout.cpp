// layout.toc as the asset scan reads it: a signed header and a binary object tree naming the
// install chunks' catalogs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan.hpp"

using namespace vnk::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CatalogMap catalogs;
  (void)read_layout_catalogs(std::string_view(reinterpret_cast<const char*>(data), size), catalogs);
  return 0;
}
