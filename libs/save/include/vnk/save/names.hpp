// The names the analysis shows: the embedded names table of each edition and the edited
// player names of the squad files.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "vnk/core/edition.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

struct RawNamesJson;

struct NameResolver {
  const RawNamesJson* names_table = nullptr;  // the edition's, shared for the whole process
  std::unordered_map<std::int64_t, std::string> edited;  // playerid -> edited display name, never empty
};

NameResolver new_name_resolver(core::GameEdition edition);

// Adds the edited names of the squad file at `path`: a later row for an id replaces an
// earlier one, and so does a later file's. A file that cannot be read adds nothing and
// gives its error.
std::expected<void, SaveError> read_squad_file_names(NameResolver& resolver, const std::filesystem::path& path,
                                                     core::GameEdition edition);

}  // namespace vnk::save
