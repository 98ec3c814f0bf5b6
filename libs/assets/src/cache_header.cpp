/*
 * Builds the header that a cache file must match to be used, from the folder text, the mode and
 * the source files' present stamps.
 */
#include "cache.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {

// Stamps are stored and compared by position, so reordering this list invalidates existing caches.
const std::array<std::string_view, 7> kStampedFiles = {
    "Data/layout.toc",       "Patch/layout.toc",        "FIFAModData/Data/layout.toc",
    "FIFAModData/Patch/layout.toc", "FIFAModData/Mods.json", "Patch/Win32/globals.toc",
    "FIFAModData/Patch/Win32/globals.toc"};

std::string cache_folder_text(const std::filesystem::path& game_dir) {
  std::string t = core::ascii_lower(core::path_text(game_dir));
  // "C:\Games\X" and "c:/games/x" both become "c:/games/x".
  for (char& c : t)
    if (c == '\\') c = '/';
  return t;
}

CacheHeader make_cache_header(const std::filesystem::path& game_dir, IndexMode mode) {
  CacheHeader h{mode, cache_folder_text(game_dir), {}};
  for (std::size_t i = 0; i < kStampedFiles.size(); ++i)
    h.stamps[i] = core::file_stamp(game_dir / core::path_from_utf8(kStampedFiles[i]));
  return h;
}

}  // namespace vnk::assets
