// Hard links, and links to folders.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace vnk::platform {

class Links {
 public:
  virtual ~Links() = default;
  // Makes `link` a new name of the existing file. The error is the system's error text.
  virtual std::expected<void, std::string> create_hard_link(const std::filesystem::path& existing,
                                                            const std::filesystem::path& link) const = 0;
  // True when both names reach the same file (one file, hard-linked or the same path).
  virtual bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const = 0;
};

// On Linux: link(2), and device and inode numbers compared.
const Links& system_links();

// Makes `link` (a new name) a link to the folder `target`: on Windows a junction, a folder
// carrying a mount-point reparse point that names the target's absolute path; on Linux a
// symbolic link. The error is the system's error text.
std::expected<void, std::string> create_folder_link(const std::filesystem::path& target,
                                                    const std::filesystem::path& link);
// Where a link (a junction or a symbolic link, read from its reparse point on Windows) points;
// none for anything else.
std::optional<std::filesystem::path> link_target(const std::filesystem::path& link);

}  // namespace vnk::platform
