// Builds PE files (PE32 and PE32+) with a resource tree that holds a VS_VERSION_INFO block.
// Every header field the version reader looks at can be overridden, so tests can build both
// well-formed files and files broken at one chosen place.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vnk::test {

// ---- The VS_VERSION_INFO block ----

struct VersionString {
  std::u16string key;
  std::u16string value;
  // The node's wValueLength; by default the value's units plus the terminating 0.
  std::optional<std::uint16_t> value_length;
  std::uint16_t type = 1;
};

struct VersionStringTable {
  std::u16string key = u"040904B0";
  std::vector<VersionString> strings;
};

struct VersionInfo {
  std::array<std::uint16_t, 4> file_version{1, 0, 0, 0};
  std::array<std::uint16_t, 4> product_version{1, 0, 0, 0};
  bool with_string_file_info = true;
  std::vector<VersionStringTable> string_tables;
  bool with_var_file_info = true;
  bool var_file_info_first = false;
};

// A version with one string table holding FileVersion and ProductVersion (left out when empty).
VersionInfo version_info(std::array<std::uint16_t, 4> file_version, std::array<std::uint16_t, 4> product_version,
                         std::u16string file_text = {}, std::u16string product_text = {});
// The block's bytes, as the resource holds them.
std::string version_block(const VersionInfo& info);
// The 52 bytes of a VS_FIXEDFILEINFO.
std::string fixed_file_info(const std::array<std::uint16_t, 4>& file_version,
                            const std::array<std::uint16_t, 4>& product_version);

// ---- The resource tree ----

struct ResourceDir;

struct ResourceEntry {
  std::uint32_t name = 0;  // written as is in the Name field
  bool named = false;      // counted among the directory's named entries (write them first)
  std::shared_ptr<ResourceDir> dir;         // a subdirectory, or
  std::optional<std::string> data;          // a data entry holding these bytes, or
  std::optional<std::uint32_t> raw_offset;  // this OffsetToData, pointing nowhere in particular
  std::optional<std::uint32_t> data_size;   // the data entry's Size instead of the bytes' length
  std::optional<std::uint32_t> data_rva;    // the data entry's address instead of the bytes'
};

struct ResourceDir {
  std::vector<ResourceEntry> entries;
};

ResourceEntry subdir_entry(std::uint32_t id, ResourceDir dir);
ResourceEntry data_entry(std::uint32_t id, std::string bytes);
// RT_VERSION (16) → name 1 → language 0x409 → the block.
ResourceDir version_resources(std::string block);

// ---- The image ----

struct PeSection {
  std::string name = ".text";
  std::uint32_t virtual_address = 0x1000;
  std::optional<std::uint32_t> virtual_size;  // default: the data's length
  std::optional<std::uint32_t> raw_size;      // default: the data's length
  std::optional<std::uint32_t> raw_offset;    // default: laid out after the headers
  std::string data;
};

struct PeImage {
  bool pe32_plus = false;
  std::uint16_t dos_magic = 0x5A4D;
  std::uint32_t e_lfanew = 0x80;
  std::uint32_t signature = 0x00004550;
  std::optional<std::uint16_t> number_of_sections;       // default: the sections written
  std::optional<std::uint16_t> size_of_optional_header;  // default: 224 (PE32) or 240 (PE32+)
  std::optional<std::uint16_t> magic;                    // default: 0x10B or 0x20B
  std::uint32_t number_of_rva_and_sizes = 16;
  std::optional<std::uint32_t> resource_rva;             // default: the .rsrc section's address
  std::uint32_t resource_size = 0;
  // Sections placed in the table before .rsrc.
  std::vector<PeSection> sections_before;
  bool with_rsrc = true;
  ResourceDir resources;
  std::uint32_t rsrc_virtual_address = 0x8000;
  std::optional<std::uint32_t> rsrc_virtual_size;
  std::optional<std::uint32_t> rsrc_raw_size;
  // Cut the file to this many bytes.
  std::optional<std::size_t> truncate_at;
};

// An image whose resources hold the version block of `info`.
PeImage pe_with_version(const VersionInfo& info, bool pe32_plus = false);
std::string pe_bytes(const PeImage& image);
void write_pe(const std::filesystem::path& path, const PeImage& image);

}  // namespace vnk::test
