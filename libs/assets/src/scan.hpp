// The scan of the game's data files: install layout, collectors, superbundle tocs and legacy
// manifests, turned into asset entries and the cas archive paths they point into.
#pragma once

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "blocks.hpp"
#include "collector.hpp"
#include "roots.hpp"
#include "toc.hpp"
#include "vnk/assets/error.hpp"
#include "vnk/assets/index.hpp"

namespace vnk::assets {

inline constexpr std::size_t kMaxCasPaths = 65536;

// persistentIndex → installBundle, from layout.toc.
using CatalogMap = std::unordered_map<std::int32_t, std::string>;
// Lower-cased collector name → collector.
using CollectorMap = std::unordered_map<std::string, ChunkFileCollector>;
// Lower-cased relative toc paths whose chunks are in the chunk map.
using DoneSet = std::unordered_set<std::string>;

// The cas archive paths in order of first use; the position is an entry's cas_path_id.
struct CasPaths {
  std::vector<std::string> paths;
  std::unordered_map<std::string, std::uint16_t> ids;
  // The ids by archive (catalog, number, Data or Patch), so most entries skip forming the path.
  std::unordered_map<std::uint64_t, std::uint16_t> by_location;
};

struct ScanResult {
  std::vector<AssetEntry> entries;  // production order, keys unique
  std::vector<std::string> cas_paths;
};

// The five collector names, in the order their manifests are read.
extern const std::array<std::string_view, 5> kCollectorNames;

AssetResult<ScanResult> scan_game_data(const GameRoots& roots, OodleDecompressFn oodle);

// "{Data|Patch}/{installBundle}/cas_{NN}.cas" for the chunk, or nothing for an unknown catalog.
std::optional<std::string> cas_path_of(const CatalogMap& catalogs, const ChunkLocation& loc);
// The stored, still block-coded bytes of one chunk.
AssetResult<std::string> read_chunk_bytes(const GameRoots& roots, const CatalogMap& catalogs, const ChunkLocation& loc);
// The id of the cas archive holding the chunk, its path added at the end when new; nothing for
// an unknown catalog, an unsafe cas path, or a full cas path list.
std::optional<std::uint16_t> register_cas_path(const CatalogMap& catalogs, CasPaths& cas, const ChunkLocation& loc);
AssetEntry chunk_asset(const ManifestEntry& entry, const ChunkLocation& loc, std::uint16_t cas_path_id);
// The entry for a manifest entry placed in a chunk; nothing for an unknown catalog, an unsafe
// cas path, or a full cas path list.
std::optional<AssetEntry> register_chunk_asset(const CatalogMap& catalogs, CasPaths& cas, const ManifestEntry& entry,
                                               const ChunkLocation& loc);
bool collectors_need_full_scan(const CollectorMap& collectors, const ChunkMap& chunks);
// Adds the chunks of every toc under Data/Win32 and Patch/Win32 not in `done`; never fails.
void scan_remaining_tocs(const GameRoots& roots, const DoneSet& done, ChunkMap& chunks);

// The install chunks of one layout.toc file's bytes into `catalogs`.
AssetResult<void> read_layout_catalogs(std::string_view file, CatalogMap& catalogs);

}  // namespace vnk::assets
