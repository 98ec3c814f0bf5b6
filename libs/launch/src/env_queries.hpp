// Questions to the machine: drives, user folders, registry values, hard links, the system
// version and program starts. Every query answers a value or nothing (absent, an empty list,
// false), never an error, and caches nothing.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/launch/env.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// The folders of the drives C to Z that exist, in letter order.
std::vector<fs::path> drive_roots(const platform::Drives& drives);
// Those of drive_roots whose type is a fixed disk.
std::vector<fs::path> fixed_drive_roots(const platform::Drives& drives);
// The folder of a drive root text "X:\": the machine's root of that drive, or the text itself
// when the machine has no such drive.
fs::path drive_root_folder(const platform::Drives& drives, std::string_view root_text);

// SystemDrive when set, valid Unicode and not blank, else "C:"; trimmed, trailing separators
// removed, one backslash added.
fs::path system_drive_root(const platform::Environment& env);
// USERNAME trimmed; none when unset, not Unicode or blank.
std::optional<std::string> user_name(const platform::Environment& env);
// The user's Desktop, Downloads and Documents folders from the Shell Folders key, then from
// USERPROFILE; only existing folders, each once by core::lexical_folder_key.
std::vector<fs::path> user_folders(const platform::Registry& registry, const platform::Environment& env);

// The system's version line trimmed, invalid UTF-8 replaced; none when blank.
std::optional<std::string> query_windows_version(const platform::OsVersion& os);
// The value's data as the registry tool prints it, trimmed; none when missing or blank.
std::optional<std::string> reg_query_value(const platform::Registry& registry, std::string_view key,
                                           std::string_view value_name);
// Value names of a key under HKCU or HKLM (short or long root name, any ASCII case); empty for
// any other root or a key text without a backslash.
std::vector<std::string> registry_value_names(const platform::Registry& registry, std::string_view key);
// True when `second` names the same file as `first`: two existing plain files of one size that
// are one path or, through the machine, one file.
bool is_hard_link_of(const platform::Links& links, const fs::path& first, const fs::path& second);

// Starts the program with no arguments in the folder, not waited for. The error is the text to
// show: the refused elevation prompt, the shell's failure code, or the system's error.
std::expected<void, std::string> start_program(const platform::ProgramStarter& starter, const fs::path& program,
                                               const fs::path& working_dir);

// The trimmed text as a path; none when blank.
std::optional<fs::path> trimmed_or_none(std::string_view text);

}  // namespace vnk::launch
