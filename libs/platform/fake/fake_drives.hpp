// Drives that tests map to folders of their own.
#pragma once

#include <map>

#include "vnk/platform/drives.hpp"

namespace vnk::platform {

// Answers drive queries from a map keyed by letter; a letter not in it has no root and the type
// NoRootDir.
class FakeDrives final : public Drives {
 public:
  struct Drive {
    std::filesystem::path root;
    DriveType type = DriveType::Fixed;
  };
  std::map<char, Drive> drives;

  void add(char letter, std::filesystem::path root, DriveType type = DriveType::Fixed) {
    // Adding a letter again replaces both its root and its type.
    drives[letter] = Drive{std::move(root), type};
  }

  std::optional<std::filesystem::path> root(char letter) const override {
    // The match is exact: a drive added as 'C' is not found as 'c'.
    auto it = drives.find(letter);
    if (it == drives.end()) return std::nullopt;
    return it->second.root;
  }
  DriveType type(char letter) const override {
    auto it = drives.find(letter);
    return it == drives.end() ? DriveType::NoRootDir : it->second.type;
  }
};

}  // namespace vnk::platform
