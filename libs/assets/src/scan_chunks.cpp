// Catalogs of layout.toc, chunk bytes in cas archives and the entries placed in them.
#include <fmt/format.h>

#include "cas_file.hpp"
#include "dbobject.hpp"
#include "scan.hpp"
#include "texts.hpp"

namespace vnk::assets {

AssetResult<void> read_layout_catalogs(std::string_view file, CatalogMap& catalogs) {
  std::string_view body = skip_signed_header(file);
  if (body.empty()) return std::unexpected(AssetError::format("layout.toc", texts::kLayoutEmpty));
  auto root = read_db_buffer(body);
  if (!root) return std::unexpected(root.error());
  const DbObject* manifest = lookup_field(*root, "installManifest");
  // A missing installManifest carries on as null, so it ends in the same error as a missing
  // installChunks.
  const DbObject* chunks = manifest ? lookup_field(*manifest, "installChunks") : nullptr;
  if (!chunks || !chunks->list())
    return std::unexpected(AssetError::format("layout.toc", texts::kLayoutWithoutChunks));
  for (const DbObject& chunk : *chunks->list()) {
    const DbObject* index = lookup_field(chunk, "persistentIndex");
    const DbObject* bundle = lookup_field(chunk, "installBundle");
    // An install chunk lacking an integer index or a non-empty bundle name is skipped without
    // failing the file.
    if (!index || !index->int32() || !bundle || !bundle->string() || bundle->string()->empty()) continue;
    // A repeated index takes the later value, which lets a second layout.toc override the first.
    catalogs.insert_or_assign(*index->int32(), *bundle->string());
  }
  return {};
}

std::optional<std::string> cas_path_of(const CatalogMap& catalogs, const ChunkLocation& loc) {
  // The location holds the id unsigned while the catalog keys are signed; the cast matches them by
  // their bits, so 0xffffffff finds -1.
  auto it = catalogs.find(static_cast<std::int32_t>(loc.catalog_id));
  if (it == catalogs.end()) return std::nullopt;
  // The number is padded to at least two digits: 3 gives cas_03.cas and 112 gives cas_112.cas.
  return fmt::format("{}/{}/cas_{:02}.cas", loc.is_patch ? "Patch" : "Data", it->second, loc.cas_num);
}

AssetResult<std::string> read_chunk_bytes(const GameRoots& roots, const CatalogMap& catalogs, const ChunkLocation& loc) {
  auto rel = cas_path_of(catalogs, loc);
  if (!rel)
    return std::unexpected(AssetError::format("Catalog", texts::catalog_not_found(loc.catalog_id)));
  auto path = resolve_game_file(roots, *rel);
  if (!path) return std::unexpected(AssetError::format("CAS", texts::cas_file_not_found(*rel)));
  auto file = DataFile::open(*path);
  if (!file) return std::unexpected(file.error());
  // offset and cas_size measure stored bytes; callers pass the result to decode_blocks.
  return file->read(loc.offset, loc.cas_size);
}

std::optional<std::uint16_t> register_cas_path(const CatalogMap& catalogs, CasPaths& cas, const ChunkLocation& loc) {
  // Packs the location into one key: Patch flag in bit 0, archive number from bit 1, catalog from
  // bit 17. Catalog 2, archive 5, Patch gives 262144 + 10 + 1 = 262155. The parts stay distinct as
  // long as the number fits in 16 bits.
  const std::uint64_t where = std::uint64_t{loc.catalog_id} << 17 | std::uint64_t{loc.cas_num} << 1 | loc.is_patch;
  if (auto known = cas.by_location.find(where); known != cas.by_location.end()) return known->second;
  auto rel = cas_path_of(catalogs, loc);
  // installBundle is text from the game data, so the path built from it is checked before it
  // enters the list.
  if (!rel || !is_safe_relative(*rel)) return std::nullopt;
  std::uint16_t id;
  // Two catalogs can carry the same installBundle; their locations differ but the path, and so the
  // id, must be shared.
  if (auto it = cas.ids.find(*rel); it != cas.ids.end()) {
    id = it->second;
  } else {
    // With 65536 paths the last id is 65535, the largest a uint16_t holds; one more would wrap to
    // 0.
    if (cas.paths.size() >= kMaxCasPaths) return std::nullopt;
    id = static_cast<std::uint16_t>(cas.paths.size());
    // Must come before the move below, which would leave an unspecified string to file as the key.
    cas.ids.emplace(*rel, id);
    cas.paths.push_back(std::move(*rel));
  }
  cas.by_location.emplace(where, id);
  return id;
}

AssetEntry chunk_asset(const ManifestEntry& e, const ChunkLocation& loc, std::uint16_t cas_path_id) {
  // Filled by position, so this list must follow the field order of AssetEntry. Place and stored
  // size come from the chunk, the ranges from the manifest.
  return AssetEntry{e.key, loc.offset, loc.cas_size, e.range_start, e.range_end, e.logical_offset, e.logical_size,
                    cas_path_id};
}

std::optional<AssetEntry> register_chunk_asset(const CatalogMap& catalogs, CasPaths& cas, const ManifestEntry& e,
                                               const ChunkLocation& loc) {
  auto id = register_cas_path(catalogs, cas, loc);
  if (!id) return std::nullopt;
  return chunk_asset(e, loc, *id);
}

}  // namespace vnk::assets
