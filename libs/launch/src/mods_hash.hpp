// Verifying a pack's tagged mods ("name [0a1b2c3d].fifamod") by SHA-256, repairing broken
// copies from the mod library or deleting broken library copies.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mod_library.hpp"
#include "mods.hpp"

namespace vnk::launch {

// Bytes read per call while hashing.
inline constexpr std::size_t kHashBlockBytes = 4u * 1024 * 1024;

struct TaggedMod {
  std::string name;
  std::string tag;  // eight lower-case hexadecimal digits
  fs::path path;
  friend bool operator==(const TaggedMod&, const TaggedMod&) = default;
};

// The tag of "<anything>[xxxxxxxx].fifamod" (ASCII case ignored), lower-cased.
std::optional<std::string> tag_from_mod_name(std::string_view name);
// Files (links followed) of the folder with a Unicode name that carries a tag, by name.
std::vector<TaggedMod> list_tagged_mods(const fs::path& folder);
// The file and its continuation files .1, .2, ... up to the first missing number; none when
// the file itself is missing.
std::optional<std::vector<fs::path>> mod_parts(const fs::path& folder, std::string_view name);
// The first four bytes of the SHA-256 of the parts' concatenated content, as hexadecimal.
std::expected<std::string, std::string> mod_hash_tag(const std::vector<fs::path>& parts);
// The sum of the parts' sizes; an unreadable size counts 0.
std::uint64_t total_size(const std::vector<fs::path>& parts);

// The hash step: every tagged mod of the pack checked once per pack code (remembered in
// mm/da_kiem_ma_bam.txt). `library` is the folder the sync worked on; `found` the library
// found for the pack, handed to a second sync when library copies were deleted or mods are
// broken. Warnings are appended to `warnings`.
StepOutcome verify_mod_hashes(const PackInfo& pack, const fs::path& library, const std::optional<ModLibrary>& found,
                              bool dry_run, const platform::Machine& machine, std::vector<std::string>& warnings);

}  // namespace vnk::launch
