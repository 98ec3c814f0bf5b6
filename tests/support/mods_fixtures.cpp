/*
 * Walks a folder recursively and reduces each entry to one string, reading files whole, so that
 * two walks can be compared as plain maps.
 */
#include "support/mods_fixtures.hpp"

#include <fstream>
#include <sstream>

namespace vnk::test {

std::map<std::string, std::string> tree_snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    // Tested first because is_directory() follows links, so a link to a folder would pass as a
    // folder.
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[rel] = "<dir>";
    } else {
      out[rel] = file_text(it->path());
    }
  }
  return out;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vnk::test
