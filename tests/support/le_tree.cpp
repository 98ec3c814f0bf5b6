/*
 * Prepares inputs for tests: a LiveEditorTree is filled in memory and then written to disk through
 * the PE and raw byte writers, while the two JSON functions only return text.
 */
#include "support/le_tree.hpp"

#include <nlohmann/json.hpp>

#include "support/game_tree.hpp"
#include "vnk/core/files.hpp"

namespace vnk::test {

LiveEditorTree live_editor_of_version(std::string_view version) {
  LiveEditorTree tree;
  tree.changelog = "Changelog\n\nv" + std::string(version) + ": fixes\n";
  return tree;
}

void write_live_editor(const fs::path& dir, const LiveEditorTree& tree) {
  fs::create_directories(dir);
  // A missing name wins over a version: nothing is written even when the version is set.
  auto program = [&](const std::optional<std::string>& name, const std::optional<VersionInfo>& version) {
    if (!name) return;
    if (version) {
      write_pe(dir / vnk::core::path_from_utf8(*name), pe_with_version(*version, true));
    } else {
      // Without a version the file is just these two bytes, with no PE headers behind them.
      write_bytes(dir / vnk::core::path_from_utf8(*name), "MZ");
    }
  };
  program(tree.launcher, tree.launcher_version);
  program(tree.dll, tree.dll_version);
  if (tree.changelog) write_bytes(dir / vnk::core::path_from_utf8(tree.changelog_name), *tree.changelog);
}

std::string version_info_json(const std::map<std::string, std::string>& game_ver,
                              const std::map<std::string, std::pair<std::string, std::string>>& compatibility) {
  nlohmann::json doc = nlohmann::json::object();
  doc["game_ver"] = game_ver;
  // Set up front so that an empty map still yields {} rather than no key.
  doc["compatibility"] = nlohmann::json::object();
  for (const auto& [game, range] : compatibility) doc["compatibility"][game] = {range.first, range.second};
  return doc.dump(2);
}

std::string registry_file_json(const std::map<std::string, std::map<std::string, std::string>>& keys) {
  return nlohmann::json(keys).dump(2);
}

}  // namespace vnk::test
