// Writers of Live Editor copies, Live Editor's version_info.json and registry files of the
// Linux stand-in, for the Live Editor and preflight tests.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pe_writer.hpp"

namespace vnk::test {

namespace fs = std::filesystem;

struct LiveEditorTree {
  std::optional<std::string> launcher = "Launcher.exe";     // none: left out
  std::optional<std::string> dll = "FCLiveEditor.DLL";      // none: left out
  std::optional<std::string> changelog;                     // content of changelog.txt
  std::string changelog_name = "changelog.txt";
  // The program files' version resources; none: a PE file without one.
  std::optional<VersionInfo> launcher_version;
  std::optional<VersionInfo> dll_version;
};

// A copy whose changelog names `version` ("v<version>: ..." after a title line).
LiveEditorTree live_editor_of_version(std::string_view version);
// Writes the copy's files into `dir` (created when missing).
void write_live_editor(const fs::path& dir, const LiveEditorTree& tree = {});

// version_info.json: "game_ver" maps game versions to labels, "compatibility" maps game
// versions to [lowest, highest].
std::string version_info_json(const std::map<std::string, std::string>& game_ver,
                              const std::map<std::string, std::pair<std::string, std::string>>& compatibility);

// The registry file of the Linux stand-in: key → value name → text.
std::string registry_file_json(const std::map<std::string, std::map<std::string, std::string>>& keys);

}  // namespace vnk::test
