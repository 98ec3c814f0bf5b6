/*
 * Finds files and folders on disk from the relative paths that game data uses. Each public lookup
 * first checks the path's form, then tries it exactly as written, and only then walks it part by
 * part through folder listings. Files are sought under the first root and then under the optional
 * second.
 */
#include "roots.hpp"

#include <system_error>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {
namespace {

enum class Want { File, Dir };

bool is(const fs::path& p, Want want) { return want == Want::File ? core::is_file(p) : core::is_dir(p); }

// The first entry of the folder, in listing order, whose name equals `name` ignoring ASCII case.
std::optional<fs::path> name_ignoring_case(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  // The error_code overloads do not throw on a folder that is absent or unreadable; the loop just
  // ends and no name is found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path entry = it->path().filename();
    if (core::ascii_iequals(core::path_text(entry), name)) return entry;
  }
  return std::nullopt;
}

// `rel` under `root`, each part taken as written when it exists, else the first entry of its
// folder that equals it ignoring ASCII case.
std::optional<fs::path> match(const fs::path& root, std::string_view rel, Want want) {
  fs::path exact = root / core::path_from_utf8(rel);
  if (is(exact, want)) return exact;
  fs::path cur = root;
  auto parts = core::split(rel, '/');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    // Skipping these makes "a//./b" walk like "a/b".
    if (part.empty() || part == ".") continue;
    fs::path next = cur / core::path_from_utf8(part);
    std::error_code ec;
    if (!fs::exists(next, ec)) {
      auto name = name_ignoring_case(cur, part);
      if (!name) return std::nullopt;
      // The spelling on disk takes over, so the next part is looked up in a folder that exists.
      // The choice is final: no other match is tried if a later part fails.
      next = cur / *name;
    }
    cur = std::move(next);
  }
  // Every part may exist and still end in the wrong kind, such as a folder where a file is wanted.
  if (is(cur, want)) return cur;
  return std::nullopt;
}

}  // namespace

bool is_safe_relative(std::string_view rel) {
  if (rel.find('\0') != std::string_view::npos) return false;
  if (rel.starts_with('/') || rel.starts_with('\\')) return false;
  if (rel.size() >= 2 && rel[1] == ':' && core::is_ascii_alpha(rel[0])) return false;
  std::size_t start = 0;
  // Runs one past the last character so the final part is checked too: "a/.." is refused, while
  // "a/..b" passes because whole parts are compared.
  for (std::size_t i = 0; i <= rel.size(); ++i) {
    if (i == rel.size() || rel[i] == '/' || rel[i] == '\\') {
      if (rel.substr(start, i - start) == "..") return false;
      start = i + 1;
    }
  }
  return true;
}

std::optional<fs::path> resolve_game_file(const GameRoots& roots, std::string_view rel) {
  if (!is_safe_relative(rel)) return std::nullopt;
  if (auto p = match(roots.root1, rel, Want::File)) return p;
  if (roots.root2) return match(*roots.root2, rel, Want::File);
  return std::nullopt;
}

std::optional<fs::path> resolve_dir(const fs::path& root, std::string_view rel) {
  if (!is_safe_relative(rel)) return std::nullopt;
  return match(root, rel, Want::Dir);
}

}  // namespace vnk::assets
