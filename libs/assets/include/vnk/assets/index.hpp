// The asset index of a game folder: every legacy file of its data by key, where it lies in the
// cas archives, and the game's Oodle library that decodes it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/assets/blocks.hpp"
#include "vnk/assets/entry.hpp"
#include "vnk/assets/error.hpp"
#include "vnk/assets/roots.hpp"
#include "vnk/platform/dynamic_library.hpp"

namespace vnk::assets {

inline constexpr std::string_view kOodleLibraryName = "oo2core_9_win64.dll";
inline constexpr std::string_view kModDataFolder = "FIFAModData";

// Immutable once made; read by many threads at once. The Oodle library stays loaded while the
// index exists.
struct AssetIndex {
  GameRoots roots;
  std::vector<std::string> cas_paths;
  std::vector<AssetEntry> entries;  // ascending by key, keys unique
  OodleDecompressFn oodle_decompress = nullptr;
  std::unique_ptr<platform::LoadedLibrary> oodle_library;
  IndexMode index_mode = IndexMode::Game;
};

// The cache file name of a mode: vnk_assets_v1_game.bin or vnk_assets_v1_moddata.bin.
std::string_view asset_cache_name(IndexMode mode);

// Mod-data mode when FIFAModData holds a layout.toc, falling back to game mode when that
// fails; game mode otherwise.
AssetResult<AssetIndex> open_asset_index(const fs::path& game_dir, const fs::path& cache_dir,
                                         const platform::DynamicLibrary& loader);
// The index of one mode: the Oodle library first, then the cache file, else a scan whose
// result is saved in the cache file.
AssetResult<AssetIndex> build_asset_index(const fs::path& game_dir, const fs::path& cache_dir, IndexMode mode,
                                          const platform::DynamicLibrary& loader);

}  // namespace vnk::assets
