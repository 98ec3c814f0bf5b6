// The asset cache file as the index reads it back: accepted only whole and made for the
// folder asked for, with its entries in ascending key order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cache.hpp"
#include "fuzz_check.hpp"

using namespace vnk::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CacheHeader expected{IndexMode::Game, "c:/games/fc 27", {}};
  const auto content = parse_asset_cache(std::string_view(reinterpret_cast<const char*>(data), size), expected);
  if (!content) return 0;
  for (std::size_t i = 1; i < content->entries.size(); ++i) {
    VNK_FUZZ_CHECK(content->entries[i - 1].key < content->entries[i].key);
  }
  return 0;
}
