// RAR archives made at test time with the real `rar` program, and byte edits of the RAR 5.0
// format that `rar` will not produce (unsafe entry names, damaged data, other signatures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "vnk/core/files.hpp"

#include "support/temp_dir.hpp"

namespace vnk::test {

namespace fs = std::filesystem;

// One entry of a tree: a name with '/' separators; a name ending in '/' is a folder.
struct TreeEntry {
  std::string name;
  std::string content;
};
void write_tree(const fs::path& root, std::initializer_list<TreeEntry> entries);
// Deterministic bytes that do not compress.
std::string noise(std::size_t size, std::uint32_t seed = 1);

struct RarOptions {
  std::optional<std::uint64_t> volume_bytes;  // -v: split into volumes of this size
  std::string password;                       // -p: file data encrypted
  std::string header_password;                // -hp: headers and data encrypted
  bool store_links = false;                   // -ol: symbolic links kept as links
  bool solid = false;                         // -s
  bool store_only = true;                     // -m0: data stored as is
};

// Archives the top-level items of `source` (names relative to it) into `archive` (RAR 5.0).
// Answers the volume files in set order: `archive` itself, or <stem>.partN.rar files.
std::vector<fs::path> make_rar(const fs::path& source, const fs::path& archive, const RarOptions& options = {});
// Writes `entries` into `work`/src and archives them as make_rar does.
std::vector<fs::path> make_rar_of(const fs::path& work, std::initializer_list<TreeEntry> entries,
                                  const fs::path& archive, const RarOptions& options = {});

// Renames <stem>.partN.rar volumes to carry `digits` digits (part1 -> part01); answers the
// new names in order.
std::vector<fs::path> renumber_volumes(const std::vector<fs::path>& volumes, std::size_t digits);

// Replaces the name of the RAR 5.0 file header named `from` by `to` (same byte length) and
// recomputes that header's CRC32. False when no such header is found.
bool rename_rar5_entry(const fs::path& archive, std::string_view from, std::string_view to);
// Inverts one byte of the data area of the RAR 5.0 file header named `entry`.
bool flip_rar5_data_byte(const fs::path& archive, std::string_view entry, std::uint64_t offset = 0);
// Cuts the file to `size` bytes.
void truncate_file(const fs::path& file, std::uint64_t size);

// A file of `size` bytes starting with the RAR 1.5-4.x signature, the rest zero.
void write_rar4_signature_file(const fs::path& file, std::size_t size = 64);

std::uint32_t crc32(std::string_view bytes);

// The whole file, or "" when it cannot be read.
std::string read_all(const fs::path& file);

}  // namespace vnk::test
