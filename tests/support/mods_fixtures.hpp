// Folder snapshots for tests that must prove what a run changed on disk.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vnk::test {

namespace fs = std::filesystem;

// Every entry below `root` by its relative path ('/' between components): a file's content,
// "<dir>" for a folder, "-> <target>" for a symbolic link (not followed).
std::map<std::string, std::string> tree_snapshot(const fs::path& root);
// The file's bytes, or "<missing>" when it cannot be read.
std::string file_text(const fs::path& path);

}  // namespace vnk::test
