// What the asset cache records of one source file: its size and last write time, following
// links; empty for anything absent or not a regular file.
#pragma once

#include <filesystem>

#include "cache.hpp"

namespace vnk::assets {

FileStamp stamp_of(const std::filesystem::path& file);

}  // namespace vnk::assets
