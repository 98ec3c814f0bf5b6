#include <sys/stat.h>

#include "vnk/assets/cache.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {

const std::array<std::string_view, 7> kStampedFiles = {
    "Data/layout.toc",       "Patch/layout.toc",        "FIFAModData/Data/layout.toc",
    "FIFAModData/Patch/layout.toc", "FIFAModData/Mods.json", "Patch/Win32/globals.toc",
    "FIFAModData/Patch/Win32/globals.toc"};

namespace {

FileStamp stamp_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  FileStamp s{true, static_cast<std::uint64_t>(st.st_size)};
  if (st.st_mtim.tv_sec >= 0) {
    s.mtime_secs = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
    s.mtime_nanos = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  }
  return s;
}

}  // namespace

std::string cache_folder_text(const std::filesystem::path& game_dir) {
  std::string t = core::ascii_lower(core::path_text(game_dir));
  for (char& c : t)
    if (c == '\\') c = '/';
  return t;
}

CacheHeader make_cache_header(const std::filesystem::path& game_dir, IndexMode mode) {
  CacheHeader h{mode, cache_folder_text(game_dir), {}};
  for (std::size_t i = 0; i < kStampedFiles.size(); ++i)
    h.stamps[i] = stamp_of(game_dir / std::filesystem::path(std::string(kStampedFiles[i])));
  return h;
}

}  // namespace vnk::assets
