// Hard links.
#pragma once

#include <expected>
#include <filesystem>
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

}  // namespace vnk::platform
