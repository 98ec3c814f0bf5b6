// What the launch reads from a pack's files: JSON files, mod file names, entries named
// ignoring ASCII case.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "vnk/core/json.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

inline constexpr std::string_view kModManagerExe = "FIFA Mod Manager.exe";

// The whole file as UTF-8 JSON after leading U+FEFF characters; none when it cannot be read,
// is not UTF-8 or does not parse.
std::optional<core::Json> read_json_file(const fs::path& path);
// The text after its leading UTF-8 byte-order marks.
std::string_view strip_byte_order_marks(std::string_view text);
// Over the profiles of one edition: AppliedMods entries that are no separator and carry a
// non-empty ModFilePath.
std::size_t count_applied_mods(const core::Json& profiles);
// Ends with ".fifamod", or ".fifamod." followed by ASCII digits only (ASCII case ignored).
bool is_mod_file_name(std::string_view name);

// The entry of `dir` named `name`, matched exactly first and then ignoring ASCII case.
std::optional<fs::path> find_entry_ignoring_case(const fs::path& dir, std::string_view name);

}  // namespace vnk::launch
