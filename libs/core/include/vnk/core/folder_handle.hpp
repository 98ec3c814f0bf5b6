// Folders reached through handles: a name below a held folder is opened relative to it and
// never through a link, so a link planted inside a tree cannot redirect what is created,
// emptied or removed there. On Windows a link is a junction or a symbolic link (a reparse
// point that names another place); a handle is a C runtime descriptor over the folder's
// handle. A name that is not one component (empty, ".", "..", a separator in it) is refused
// by the calls that open or create (EINVAL). Errors are errno values.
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
// What stands under `name` below `parent`, links not followed; none when nothing is there.
enum class EntryKind { Folder, File, Link, Other };
std::expected<std::optional<EntryKind>, int> entry_kind_at(int parent, const std::string& name);
// Creates the regular file `name` below `parent`, or empties the one there, open for writing;
// a link or a folder under that name is refused (ELOOP, EISDIR).
std::expected<UniqueFd, int> create_file_at(int parent, const std::string& name);
// Creates the regular file `name` below `parent`, open for writing, only when nothing stands
// under that name (EEXIST otherwise, a link included).
std::expected<UniqueFd, int> create_new_file_at(int parent, const std::string& name);
// Makes a file or folder writable by its owner (on Windows: clears its read-only mark); a
// link is left as it is.
std::expected<void, int> make_writable_at(int parent, const std::string& name);
// Removes a link or a file by itself, never a folder (EISDIR).
std::expected<void, int> remove_entry_at(int parent, const std::string& name);
// Removes an empty folder (ENOTEMPTY when it is not; ENOTDIR for a link or a file).
std::expected<void, int> remove_empty_folder_at(int parent, const std::string& name);
// Removes whatever stands under `name` below `parent` by itself: a file, a link (never
// followed) or an empty folder. Success when nothing is there; a folder with something in it
// stays (ENOTEMPTY).
std::expected<void, int> remove_leftover_at(int parent, const std::string& name);
// Renames `from` to `to` within the folder, replacing what stands under `to` by itself (a link
// there is replaced, never followed).
std::expected<void, int> replace_at(int folder, const std::string& from, const std::string& to);
// Moves `name` from one folder to another; EEXIST when the name is taken there.
std::expected<void, int> move_to_new_name_at(int from, int to, const std::string& name);
// Whether the path itself (its last name not followed) is a link; false when it cannot be
// examined.
bool is_link(const std::filesystem::path& path);
// A path's folder and last name ("/a/b/" gives "/a" and "b"); none for a root, "." or "..".
std::optional<std::pair<std::filesystem::path, std::string>> split_last_name(const std::filesystem::path& path);

}  // namespace vnk::core
