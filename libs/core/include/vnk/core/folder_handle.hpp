// Folders reached through handles: a name below a held folder is opened relative to it and
// never through a link, so a link planted inside a tree cannot redirect what is created,
// emptied or removed there. Errors are errno values.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vnk/core/unique_fd.hpp"

namespace vnk::core {

// Opens a folder by path; links along the path are followed (the caller chose the path).
std::expected<UniqueFd, int> open_folder(const std::filesystem::path& dir);
// Opens the folder `name` (one component) below `parent`; a link or anything but a folder
// under that name is refused (ENOTDIR or ELOOP).
std::expected<UniqueFd, int> open_subfolder(int parent, const std::string& name);
// As open_subfolder, creating the folder first when the name is free.
std::expected<UniqueFd, int> make_subfolder(int parent, const std::string& name);
// The names in a folder, "." and ".." left out.
std::expected<std::vector<std::string>, int> folder_names(int folder);
// Removes `name` below `parent`: a folder with everything in it, anything else (a link
// included) by itself; links are never entered. Success when nothing is there.
std::expected<void, int> remove_tree_at(int parent, const std::string& name);
// A path's folder and last name ("/a/b/" gives "/a" and "b"); none for a root, "." or "..".
std::optional<std::pair<std::filesystem::path, std::string>> split_last_name(const std::filesystem::path& path);

}  // namespace vnk::core
