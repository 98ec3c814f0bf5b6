// A ChunkFileCollector EBX file and, from the same bytes, a decoded legacy-file manifest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "collector.hpp"

using namespace vnk::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)read_chunk_file_collector("legacy/collector", bytes);
  (void)read_manifest_entries(bytes);
  return 0;
}
