// Names of volumes, pack folders and packs. Pure text functions; no file is touched.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/core/edition.hpp"

namespace vnk::import {

struct PartName {
  std::string_view stem;    // the name before ".part", possibly empty
  std::string_view digits;  // one or more ASCII digits
};

// "<stem>.part<digits>.rar" (ASCII case ignored); both views point into `name`.
std::optional<PartName> split_part_name(std::string_view name);

// The name the UnRAR library opens after `volume` in a volume set: with new-style numbering
// the volume number in the name counts up ("Pack.part09.rar" -> "Pack.part10.rar"); with
// old-style numbering the extension does (".rar" -> ".r00" -> ".r01", ".r99" -> ".s00").
std::filesystem::path next_volume_name(const std::filesystem::path& volume, bool old_numbering);

// The folder an import of this archive creates when the archive has no root folder of its
// own: the set's stem without trailing ' ' and '.', or "Bo mod" when that is no valid name.
std::string pack_folder_name(const std::filesystem::path& archive);

// "fc" not preceded by an ASCII letter, at most one of ' ', '-', '.', '_', then `number`
// (two digits) not followed by a digit.
bool has_edition_token(std::string_view name, std::string_view number);
// The edition when exactly one of the two is named.
std::optional<core::GameEdition> edition_from_name(std::string_view name);

// The form in which two versions of one pack compare equal: Unicode lower case, '#' and the
// rest of its word dropped, version words ("v2", "(v2.1)", "[V2b]") dropped, white space
// runs made one space.
std::string normalized_pack_name(std::string_view name);

}  // namespace vnk::import
