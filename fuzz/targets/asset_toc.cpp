// A superbundle's table of contents as the asset scan reads it: its chunks, a bundle looked
// up by name and that bundle's CasBundle record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toc.hpp"

using namespace vnk::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto toc = read_binary_toc_header(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!toc) return 0;
  ChunkMap chunks;
  (void)read_toc_chunks(*toc, chunks);
  for (std::string_view name : {"win32/default_settings", ""}) {
    auto record = find_toc_bundle(*toc, name);
    if (record && *record) (void)read_cas_bundle(**record);
  }
  return 0;
}
