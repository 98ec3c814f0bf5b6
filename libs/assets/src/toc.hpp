// Superbundle tables of contents (BinaryToc, big-endian), the CasBundle records inside them
// and the bundle descriptions they point at (BinarySb, little-endian).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blocks.hpp"
#include "chunk_map.hpp"
#include "guid.hpp"
#include "vnk/assets/error.hpp"

namespace vnk::assets {

struct BinaryTocHeader {
  std::uint32_t bundle_table_offset = 0;
  std::uint32_t bundle_count = 0;
  std::uint32_t chunk_guid_table_offset = 0;
  std::uint32_t chunk_count = 0;
  std::uint32_t chunk_data_offset = 0;
  std::uint32_t name_bits_offset = 0;
  std::uint32_t name_bits_count = 0;
  std::uint32_t name_node_count = 0;
  std::uint32_t name_node_offset = 0;
};

// A toc body (after the signed header) and its header; `body` views the caller's bytes,
// which must outlive it.
struct BinaryToc {
  std::string_view body;
  BinaryTocHeader header;
};

AssetResult<BinaryToc> read_binary_toc_header(std::string_view file);

// Adds every used chunk of the toc to `map`, replacing earlier locations of a GUID. Chunks
// added before an error stay.
AssetResult<void> read_toc_chunks(const BinaryToc& toc, ChunkMap& map);

// The CasBundle record of the first bundle whose Huffman-coded name is `name`, or nothing.
AssetResult<std::optional<std::string_view>> find_toc_bundle(const BinaryToc& toc, std::string_view name);

// The items of a CasBundle record: item 0 is the bundle's BinarySb, item 1 + i its EBX asset i.
AssetResult<std::vector<ChunkLocation>> read_cas_bundle(std::string_view record);

inline constexpr std::uint32_t kBinarySbMagic = 0x9D798ED6;

// The BinarySb starting at its magic, from the stored bytes of item 0 (decoded when needed).
AssetResult<std::string> open_binary_sb(std::string_view stored, OodleDecompressFn oodle);

struct SbEbx {
  std::uint32_t index = 0;  // position in the EBX table
  std::string name;
  std::uint32_t decoded_size = 0;
};

// The EBX assets in table order; entries whose name cannot be read are left out.
std::vector<SbEbx> binary_sb_ebx(std::string_view sb);

}  // namespace vnk::assets
