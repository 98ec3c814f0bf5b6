// The asset cache file: an index saved for one game folder, mode and state of seven source
// files, checked by a CRC-32 trailer. Layout in FORMAT.md.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/assets/index.hpp"
#include "vnk/core/file_stamp.hpp"

namespace vnk::assets {

using core::FileStamp;

// The seven source files, relative to the game folder, in header order.
extern const std::array<std::string_view, 7> kStampedFiles;

struct CacheHeader {
  IndexMode index_mode = IndexMode::Game;
  std::string folder_text;  // the game folder, "/" for "\" and ASCII lower-cased
  std::array<FileStamp, 7> stamps;
  friend bool operator==(const CacheHeader&, const CacheHeader&) = default;
};

struct CacheContent {
  std::vector<std::string> cas_paths;
  std::vector<AssetEntry> entries;  // ascending by key
};

inline constexpr std::string_view kAssetCacheMagic = "VNKAST01";

std::string cache_folder_text(const std::filesystem::path& game_dir);
// The header of the folder's current state. Never fails: a file that cannot be read, or that
// is not a regular file, has an empty stamp.
CacheHeader make_cache_header(const std::filesystem::path& game_dir, IndexMode mode);

// The content of a cache file's bytes when they are whole and made for `expected`.
std::optional<CacheContent> parse_asset_cache(std::string_view file, const CacheHeader& expected);
std::optional<CacheContent> read_asset_cache(const std::filesystem::path& file, const CacheHeader& expected);

std::string asset_cache_bytes(const CacheHeader& header, const std::vector<std::string>& cas_paths,
                              const std::vector<AssetEntry>& entries);
// Writes under a temporary name and renames it into place; failures are ignored.
void write_asset_cache(const std::filesystem::path& file, const CacheHeader& header,
                       const std::vector<std::string>& cas_paths, const std::vector<AssetEntry>& entries);

}  // namespace vnk::assets
