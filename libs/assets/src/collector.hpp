// ChunkFileCollector assets (RIFF EBX files) and the legacy-file manifests they name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guid.hpp"
#include "vnk/assets/error.hpp"

namespace vnk::assets {

struct ChunkFileCollector {
  std::string name;         // the EBX asset's name as given
  std::string superbundle;  // empty when the instance names none
  Guid manifest_chunk_id{};
  std::uint64_t manifest_size = 0;  // FixupSize + DataSize: the decoded manifest's length
};

AssetResult<ChunkFileCollector> read_chunk_file_collector(std::string_view name, std::string_view ebx);

struct ManifestEntry {
  std::uint64_t key = 0;
  std::uint32_t range_start = 0;
  std::uint32_t range_end = 0;
  std::uint32_t logical_offset = 0;
  std::uint32_t logical_size = 0;
  std::optional<Guid> chunk;
  friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;
};

// The entries of a decoded manifest in table order, up to the first that does not fit.
std::vector<ManifestEntry> read_manifest_entries(std::string_view manifest);
// The same entries handed to `visit` one by one.
void for_each_manifest_entry(std::string_view manifest, const std::function<void(const ManifestEntry&)>& visit);
// How many entries the two above give: the declared count, as far as the table fits.
std::size_t manifest_entry_count(std::string_view manifest);

}  // namespace vnk::assets
