// The asset index of one mode.
#pragma once

#include "vnk/assets/index.hpp"

namespace vnk::assets {

// The Oodle library first, then the cache file, else a scan whose result is saved in the cache
// file.
AssetResult<AssetIndex> build_asset_index(const fs::path& game_dir, const fs::path& cache_dir, IndexMode mode,
                                          const platform::DynamicLibrary& loader);

}  // namespace vnk::assets
