// RAR volume sets and the listing of an archive without writing anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/edition.hpp"
#include "vnk/import/error.hpp"

namespace vnk::import {

struct RarListing {
  fs::path archive;                  // the first volume
  std::vector<fs::path> volumes;     // the first volume, then each volume the library opened
  std::string pack_name;             // folder an import creates
  bool has_root_folder = false;      // every entry lies under one top folder named pack_name
  std::optional<core::GameEdition> game;  // none when pack_name names neither or both
  std::uint64_t unpacked_size = 0;   // file entries only, saturating
  std::uint64_t file_count = 0;      // file entries only
  bool multi_volume = false;
  bool encrypted = false;            // a password the given one does not open
  bool is_pack = false;              // FIFA Mod Manager lies where a pack keeps it
  std::vector<std::string> unsafe_entries;
};

// Lists the archive the user chose (any volume of a set) under unrar_lock, then checks the
// volume files for an unfinished download. `password` is offered once to an archive that
// asks for one; empty means none is offered.
std::expected<RarListing, ImportError> list_archive(const fs::path& path, std::string_view password);

// The first volume of the set that `path` belongs to, found by name alone.
std::expected<fs::path, ImportError> find_first_volume(const fs::path& path);

// Reads a volume's signature and walks its RAR 5.0 headers to the end-of-archive header,
// whose "more volumes follow" bit must be clear exactly for the last volume. Answers whether
// the walk was possible (false for RAR 1.5-4.x and for encrypted RAR 5.0 headers).
std::expected<bool, ImportError> check_volume(const fs::path& path, bool last);
std::expected<void, ImportError> check_volume_set(std::span<const fs::path> volumes);

// True when `password` does not open the entry (counted as the listing counts entries);
// stops after the first block of decoded data. The caller holds an UnrarSession.
std::expected<bool, ImportError> probe_encrypted_entry(const fs::path& first_volume, std::string_view name,
                                                       std::uint64_t index, std::string_view password);

// RAR 5.0 variable-length integer at `pos` (advanced past it); at most 10 bytes.
std::optional<std::uint64_t> read_vint(std::span<const std::uint8_t> bytes, std::size_t& pos);

// "mm/FIFA Mod Manager.exe" or "Main/mm/FIFA Mod Manager.exe", ASCII case ignored.
bool is_mod_manager_path(std::span<const std::string_view> components);
bool is_main_folder(std::string_view text);

// The file name when it is valid UTF-8, else the whole path with U+FFFD replacements.
std::string archive_display_name(const fs::path& path);

}  // namespace vnk::import
