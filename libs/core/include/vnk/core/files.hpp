// Whole-file reads and writes, the atomic replace, and system error texts.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vnk::core {

namespace fs = std::filesystem;

// The system's description of an error followed by " (os error N)".
std::string os_error_text(int errno_value);
std::string os_error_text(const std::error_code& ec);
#ifdef _WIN32
// The system's description of a Windows error code followed by " (os error N)".
std::string windows_error_text(unsigned long code);
#endif
// A path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const fs::path& p);
// A path from UTF-8 text.
fs::path path_from_utf8(std::string_view text);
// A path as UTF-8 text; none when the path is not valid Unicode (bytes that are not UTF-8, a
// lone UTF-16 surrogate).
std::optional<std::string> exact_path_text(const fs::path& p);

// Reads a whole regular file, opened as open_regular_file opens it: a FIFO, a device or a
// folder under the name is refused at once with the system's text.
std::expected<std::string, std::string> read_file(const fs::path& path);
// Creates or truncates the file and writes all bytes in one whole-file write.
std::expected<void, std::string> write_file(const fs::path& path, std::string_view bytes);
// Writes the bytes to a new file named `path` + `temp_suffix` + "." + six random letters in
// the same folder (created exclusively, never through an existing name or link), syncs it,
// renames it over `path` and syncs the folder, so a reader sees either the old or the new
// content. The temporary file is removed on failure.
// `Unsynced` skips both syncs: for caches, which are checked when read and made again when
// lost, so a crash may cost the new content but never leaves half of it under `path`.
enum class WriteSync { Synced, Unsynced };
std::expected<void, std::string> write_file_atomic(const fs::path& path, std::string_view bytes,
                                                   std::string_view temp_suffix = ".tmp",
                                                   WriteSync sync = WriteSync::Synced);
// As write_file_atomic (synced), with the temporary file under the fixed name `path` +
// `temp_suffix`, for a file whose writers one lock keeps apart: whatever stands under that name
// (the leftover of an interrupted write, a link, an empty folder) is removed by itself, never
// followed, and the temporary file is made new there. A folder with something in it fails the
// write and stays.
std::expected<void, std::string> write_file_atomic_fixed_temp(const fs::path& path, std::string_view bytes,
                                                              std::string_view temp_suffix);
// Writes the bytes as the whole file `name` (one component) below the held folder: into a new
// temporary file `name` + ".tmp." + six random letters beside it (created exclusively), synced
// and renamed over `name`, so a reader finds the old or the new content whole. A link, a
// folder or anything but a regular file under `name` is refused and left as it is.
std::expected<void, std::string> write_file_atomic_at(int folder, const std::string& name, std::string_view bytes);
// Removes what interrupted write_file_atomic calls for `file` left behind: regular files named
// `file` + `temp_suffix` + "." + six random letters in its folder. Links and anything else
// under such a name stay. Answers how many were removed. Only for a file whose writers are all
// gone (at start, behind the single-instance guard).
std::size_t remove_stale_temporaries(const fs::path& file, std::string_view temp_suffix = ".tmp");
// The same for the file `name` (one component) below the held folder (write_file_atomic_at
// names its temporaries with ".tmp").
std::size_t remove_stale_temporaries_at(int folder, const std::string& name, std::string_view temp_suffix = ".tmp");
// Whether the path names a regular file / a folder (following links); errors answer false.
bool is_file(const fs::path& p);
bool is_dir(const fs::path& p);

// create_directories that reports the system error text.
std::expected<void, std::string> create_dirs(const fs::path& dir);

}  // namespace vnk::core
