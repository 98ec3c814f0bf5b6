// Windows paths as text: drive letters, the "\\?\" prefix, UNC shares, separators and the
// comparison keys built from them. Pure text functions: none of them asks the disk, and each
// treats "\" and "/" alike unless it says otherwise.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vnk::core {

// '\' or '/'.
bool is_path_separator(char c);
// The text without a leading "\\?\".
std::string_view without_verbatim_prefix(std::string_view text);
// The non-empty pieces between separators, in order.
std::vector<std::string_view> path_pieces(std::string_view text);
// The base joined with each piece of a relative Windows path text ("Main\le").
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative);

// (upper-case letter, rest) when the text is an ASCII letter, a colon and then nothing, "\" or
// "/"; the rest is empty or begins with that separator.
std::optional<std::pair<char, std::string>> split_drive(std::string_view text);
// The upper-case drive letter of a text split_drive accepts.
std::optional<char> drive_letter(std::string_view text);
// "D:\" for a path that begins with a drive letter (after a "\\?\" prefix); none otherwise,
// UNC paths included.
std::optional<std::string> path_drive(const std::filesystem::path& path);
// A drive and nothing but separators after it: "C:", "c:\", "C:\/".
bool is_drive_root_text(std::string_view text);

// The path text without "\\?\", every "/" made "\", ASCII letters lower-cased. Nothing else is
// normalised: trailing separators, "." and ".." make other keys.
std::string path_text_key(const std::filesystem::path& path);
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// The key through which pack folders are compared: the path text with every trailing "\" and
// "/" removed, in Unicode lower case. "/" and "\" stay distinct.
std::string pack_path_key(const std::filesystem::path& path);
// The same key of a path kept as UTF-8 text (invalid sequences read as U+FFFD).
std::string pack_text_key(std::string_view text);
// "\\?\" dropped, split at separators, "." and empty parts dropped, ".." applied (never above a
// drive), ASCII lower case, joined by "\".
std::string lexical_folder_key(const std::filesystem::path& path);
// The prefix (a drive "c:" or a share "\\server\share") and the names ASCII-lower-cased and
// joined by "\"; "." and the root skipped, ".." applied (never removing the only item); "c:\"
// for a drive root.
std::string folder_key_text(std::string_view text);
// The text without a "\\?\" prefix and without trailing separators; texts of 3 bytes or fewer
// ("C:\") unchanged.
std::string plain_dir_text(std::string_view text);
// The folder above `path`, read from the text alone (a drive prefix such as "C:" and the root
// stay): none for a root, a bare drive or the empty path; the empty path for a relative path
// of one component.
std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path);

// Whether the path's components begin with all components of `base`, compared as written,
// except that a drive letter matches in either case.
bool path_begins_with(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace vnk::core
