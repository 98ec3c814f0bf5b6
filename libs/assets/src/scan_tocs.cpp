// The superbundle tocs read when the named ones do not hold every needed chunk.
#include <algorithm>

#include "cas_file.hpp"
#include "scan.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {
namespace {

struct TocFile {
  std::string lower;  // the path relative to its root, ASCII letters lowered
  fs::path path;      // as listed
};

// A listed entry's name as the bytes Linux gives (skipped when they are not UTF-8), or as the
// UTF-8 form of Windows' name.
std::string listed_name(const fs::path& entry) {
#ifdef _WIN32
  return core::path_text(entry.filename());
#else
  return entry.filename().native();
#endif
}

// The toc files in <folder>/Win32 of each root, not yet done, by lowered relative path; of
// names equal but for case, the first listed (the first root's) is kept.
std::vector<TocFile> toc_files(const GameRoots& roots, std::string_view folder, const DoneSet& done) {
  std::vector<TocFile> tocs;
  std::string dir_rel = std::string(folder) + "/Win32";
  for (const fs::path* root : {&roots.root1, roots.root2 ? &*roots.root2 : nullptr}) {
    if (!root) continue;
    auto dir = resolve_dir(*root, dir_rel);
    if (!dir) continue;
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = listed_name(it->path());
      if (!core::is_valid_utf8(name) || !core::ascii_iequals(core::path_text(it->path().extension()), ".toc")) continue;
      // The entry's type comes with the listing; only a link costs a look at its target.
      if (!it->is_regular_file(ec)) {
        ec.clear();
        continue;
      }
      std::string lower = core::ascii_lower(dir_rel + "/" + name);
      if (done.contains(lower)) continue;
      tocs.push_back(TocFile{std::move(lower), it->path()});
    }
  }
  std::stable_sort(tocs.begin(), tocs.end(), [](const TocFile& a, const TocFile& b) { return a.lower < b.lower; });
  tocs.erase(std::unique(tocs.begin(), tocs.end(), [](const TocFile& a, const TocFile& b) { return a.lower == b.lower; }),
             tocs.end());
  return tocs;
}

}  // namespace

void scan_remaining_tocs(const GameRoots& roots, const DoneSet& done, ChunkMap& chunks) {
  for (std::string_view folder : {"Data", "Patch"}) {
    for (const TocFile& toc_file : toc_files(roots, folder, done)) {
      auto bytes = read_whole_file(toc_file.path);
      if (!bytes) continue;
      auto toc = read_binary_toc_header(*bytes);
      if (toc) (void)read_toc_chunks(*toc, chunks);
    }
  }
}

bool collectors_need_full_scan(const CollectorMap& collectors, const ChunkMap& chunks) {
  for (const auto& [name, c] : collectors)
    if (!core::ascii_iequals(c.superbundle, "storyinterstitialssb") && !chunks.contains(c.manifest_chunk_id))
      return true;
  return false;
}

}  // namespace vnk::assets
