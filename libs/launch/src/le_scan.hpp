// The pieces of the Live Editor search: program traces in the registry, the folders of the
// known packs, and the folders never searched.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/launch/le.hpp"
#include "vnk/launch/pack.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// The folder of a Launcher.exe named by a program trace ("...\Launcher.exe.FriendlyAppName",
// quoted or not); none for any other program.
std::optional<fs::path> trace_folder(std::string_view value_name);

// Keys of every pack's le_dir, root\Main\le and root\le.
std::set<std::string> pack_live_editor_keys(const std::vector<PackInfo>& packs);
// A folder of the known packs, or a folder named "le" beside mm\FIFA Mod Manager.exe.
bool is_pack_live_editor(const fs::path& dir, const std::set<std::string>& pack_le_keys);

// Folder names never searched: at any depth, and directly under a drive root.
bool is_never_searched(std::string_view lower_name, bool under_drive_root);

}  // namespace vnk::launch
