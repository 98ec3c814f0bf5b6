// Reading one file of the game's data by its game path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/assets/index.hpp"

namespace vnk::assets {

// FNV-1 (64-bit) of the path with "\" read as "/" and ASCII letters lower-cased.
std::uint64_t asset_key(std::string_view game_path);

// The index's entry for the key, by binary search; nothing when there is none.
const AssetEntry* find_asset_entry(const AssetIndex& index, std::uint64_t key);

// The bytes of one entry, read from its cas archive and decoded.
AssetResult<std::string> read_asset_entry(const AssetIndex& index, const AssetEntry& entry);

// The file's bytes; nothing when the path has no entry or reading it failed.
std::optional<std::string> read_asset(const AssetIndex& index, std::string_view game_path);

std::string head_path(std::uint32_t player_id);
std::string crest_path(std::uint32_t team_id, std::string_view shade);  // "dark" or "light"

}  // namespace vnk::assets
