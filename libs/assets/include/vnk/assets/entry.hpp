// One file of the game's data as the asset index knows it.
#pragma once

#include <cstdint>

namespace vnk::assets {

// 0: the game's own Data and Patch folders; 1: FIFAModData first, the game folder second.
enum class IndexMode : std::uint8_t { Game = 0, ModData = 1 };

struct AssetEntry {
  std::uint64_t key = 0;             // asset_key of the file's game path
  std::uint32_t offset = 0;          // where the file's chunk starts in its cas archive
  std::uint32_t size = 0;            // stored length of the chunk
  std::uint32_t range_start = 0;     // first byte of the chunk to read, from `offset`
  std::uint32_t range_end = 0;       // end of the bytes to read, from `offset`; 0 for `size`
  std::uint32_t logical_offset = 0;  // where the file starts in the decoded chunk
  std::uint32_t logical_size = 0;    // the file's length
  std::uint16_t cas_path_id = 0;     // index into the cas paths
  friend bool operator==(const AssetEntry&, const AssetEntry&) = default;
};

}  // namespace vnk::assets
