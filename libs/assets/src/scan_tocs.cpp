// The superbundle tocs read when the named ones do not hold every needed chunk.
#include <algorithm>

#include "cas_file.hpp"
#include "vnk/assets/scan.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {
namespace {

// Relative paths of the toc files in <folder>/Win32 of each root, not yet done.
std::vector<std::string> toc_paths(const GameRoots& roots, std::string_view folder, const DoneSet& done) {
  std::vector<std::string> rels;
  std::string dir_rel = std::string(folder) + "/Win32";
  for (const fs::path* root : {&roots.root1, roots.root2 ? &*roots.root2 : nullptr}) {
    if (!root) continue;
    auto dir = resolve_dir(*root, dir_rel);
    if (!dir) continue;
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().native();
      if (!core::is_valid_utf8(name) || !core::ascii_iequals(it->path().extension().native(), ".toc")) continue;
      // The entry's type comes with the listing; only a link costs a look at its target.
      if (!it->is_regular_file(ec)) {
        ec.clear();
        continue;
      }
      std::string rel = dir_rel + "/" + name;
      if (done.contains(core::ascii_lower(rel))) continue;
      rels.push_back(std::move(rel));
    }
  }
  std::stable_sort(rels.begin(), rels.end(),
                   [](const std::string& a, const std::string& b) { return core::ascii_lower(a) < core::ascii_lower(b); });
  rels.erase(std::unique(rels.begin(), rels.end(),
                         [](const std::string& a, const std::string& b) { return core::ascii_iequals(a, b); }),
             rels.end());
  return rels;
}

}  // namespace

void scan_remaining_tocs(const GameRoots& roots, const DoneSet& done, ChunkMap& chunks) {
  for (std::string_view folder : {"Data", "Patch"}) {
    for (const std::string& rel : toc_paths(roots, folder, done)) {
      auto path = resolve_game_file(roots, rel);
      if (!path) continue;
      auto bytes = read_whole_file(*path);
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
