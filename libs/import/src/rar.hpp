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

#include "error.hpp"
#include "vnk/import/commands.hpp"

namespace vnk::import {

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

// RAR 5.0 variable-length integer at `pos` (advanced past it); at most 10 bytes.
std::optional<std::uint64_t> read_vint(std::span<const std::uint8_t> bytes, std::size_t& pos);

// The file name when it is valid UTF-8, else the whole path with U+FFFD replacements.
std::string archive_display_name(const fs::path& path);

}  // namespace vnk::import
