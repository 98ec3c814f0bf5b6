/*
 * Turns raw answers from the platform objects passed in (environment, registry, drives, links,
 * processes, program starter) into values the launch code can use directly. Texts are read,
 * trimmed and treated as missing when blank, so callers have one absent case to handle. The folder
 * lists are checked on disk before they are returned, while single folders such as the system
 * drive root are not. Nothing is kept between calls, so two calls can differ when the machine
 * changes. Failed program starts come back as display text instead of an exception.
 */
#include "env_queries.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::launch {
namespace {

// Unset and not valid UTF-8 give the same empty answer, so callers fall back in the same way for
// both.
std::optional<std::string> unicode_var(const platform::Environment& env, std::string_view name) {
  auto v = env.get(name);
  if (!v || !core::is_valid_utf8(*v)) return std::nullopt;
  return v;
}

using core::is_dir;

// A Shell Folders value as text: string types only, trailing NULs removed, trimmed.
std::optional<std::string> shell_folder_text(const platform::RegValue& v) {
  std::string text;
  switch (v.type) {
    case platform::RegType::Sz:
    case platform::RegType::ExpandSz:
      text = v.text;
      break;
    case platform::RegType::MultiSz:
      for (std::size_t i = 0; i < v.strings.size(); ++i) {
        // Several strings become one text with line breaks inside, which is later taken as a
        // single path, not as a list of folders.
        if (i > 0) text += '\n';
        text += v.strings[i];
      }
      break;
    default:
      return std::nullopt;
  }
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // The NULs have to go first: in "C:\Docs \0" the blank is at the end, where trim can reach it,
  // only after the NUL is gone.
  std::string_view t = core::trim(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The system's version line: the whole text trimmed; none when blank.
std::optional<std::string> version_text(std::string_view output) {
  const std::string text = core::utf8_lossy(output);
  std::string_view t = core::trim(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// What the registry tool prints as a value's data: the text, strings joined by "\0", numbers
// as 0x and lower-case hexadecimal.
std::string reg_data_text(const platform::RegValue& value) {
  switch (value.type) {
    case platform::RegType::Sz:
    case platform::RegType::ExpandSz:
      return value.text;
    case platform::RegType::MultiSz: {
      std::string out;
      for (std::size_t i = 0; i < value.strings.size(); ++i) {
        // This adds two visible characters, a backslash and a zero, not a NUL byte: the strings
        // "a" and "b" become a\0b.
        if (i > 0) out += "\\0";
        out += value.strings[i];
      }
      return out;
    }
    case platform::RegType::Dword:
    case platform::RegType::Qword:
      break;
  }
  // The number 26 comes out as 0x1a and zero as 0x0, so a number is never blank to
  // reg_query_value.
  return fmt::format("0x{:x}", value.number);
}

}  // namespace

std::vector<fs::path> drive_roots(const platform::Drives& drives) {
  std::vector<fs::path> roots;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    auto root = drives.root(letter);
    // A root the machine reports is still dropped when it is not a folder at this moment.
    if (root && is_dir(*root)) roots.push_back(*root);
  }
  return roots;
}

std::vector<fs::path> fixed_drive_roots(const platform::Drives& drives) {
  std::vector<fs::path> roots;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    auto root = drives.root(letter);
    // The type is asked last, so it is queried only for drives whose root folder exists.
    if (root && is_dir(*root) && drives.type(letter) == platform::DriveType::Fixed) roots.push_back(*root);
  }
  return roots;
}

// Unlike drive_roots, this does not check the disk, so the folder returned may not exist.
fs::path drive_root_folder(const platform::Drives& drives, std::string_view root_text) {
  if (auto d = core::split_drive(root_text)) {
    if (auto root = drives.root(d->first)) return *root;
  }
  return core::path_from_utf8(root_text);
}

fs::path system_drive_root(const platform::Environment& env) {
  std::string drive = "C:";
  // The default stays in place when the variable is unset, unreadable or blank.
  if (auto v = unicode_var(env, "SystemDrive"); v && !core::trim(*v).empty()) drive = *v;
  std::string_view t = core::trim(drive);
  while (t.ends_with('\\') || t.ends_with('/')) t.remove_suffix(1);
  return core::path_from_utf8(std::string(t) + "\\");
}

std::optional<std::string> user_name(const platform::Environment& env) {
  auto v = unicode_var(env, "USERNAME");
  if (!v) return std::nullopt;
  std::string_view t = core::trim(*v);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// Registry folders are collected before the profile ones. When both name the same folder, the
// registry's spelling is returned, and its place in the list is the earlier one.
std::vector<fs::path> user_folders(const platform::Registry& registry, const platform::Environment& env) {
  std::vector<fs::path> candidates;
  constexpr std::string_view kShellFolders =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  for (std::string_view name : {"Desktop", "{374DE290-123F-4565-9164-39C4925E467B}", "Personal"}) {
    auto v = registry.read_value(kShellFolders, name);
    if (!v) continue;
    if (auto text = shell_folder_text(*v)) candidates.push_back(core::path_from_utf8(*text));
  }
  if (auto profile = env.get("USERPROFILE"); profile && !profile->empty()) {
    for (const char* sub : {"Desktop", "Downloads", "Documents"}) candidates.push_back(core::path_from_utf8(*profile) / core::path_from_utf8(sub));
  }
  std::vector<fs::path> out;
  std::set<std::string> seen;
  for (fs::path& c : candidates) {
    // insert reports false for a key already seen, which drops the repeat. The existence test runs
    // first, so a missing folder never takes up a key.
    if (is_dir(c) && seen.insert(core::lexical_folder_key(c)).second) out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::string> query_windows_version(const platform::OsVersion& os) {
  auto line = os.version_line();
  if (!line) return std::nullopt;
  return version_text(*line);
}

// Names keep the order of the process list, and a program running twice appears twice; entries
// without a name are left out.
std::vector<std::string> running_process_names(const platform::ProcessList& processes) {
  std::vector<std::string> names;
  for (auto& p : processes.processes()) {
    if (!p.image_name.empty()) names.push_back(std::move(p.image_name));
  }
  return names;
}

std::optional<std::string> reg_query_value(const platform::Registry& registry, std::string_view key,
                                           std::string_view value_name) {
  auto v = registry.read_value(key, value_name);
  if (!v) return std::nullopt;
  // The text needs its own variable because the trimmed view below points into it; the result is
  // copied out before it goes away.
  const std::string text = reg_data_text(*v);
  std::string_view data = core::trim(text);
  if (data.empty()) return std::nullopt;
  return std::string(data);
}

std::vector<std::string> registry_value_names(const platform::Registry& registry, std::string_view key) {
  // Only the part before the first backslash is checked: "HKCU\Software" passes as "HKCU". The
  // full key text is then handed to the registry unchanged.
  auto slash = key.find('\\');
  if (slash == std::string_view::npos) return {};
  std::string_view root = key.substr(0, slash);
  const bool known = core::ascii_iequals(root, "HKCU") || core::ascii_iequals(root, "HKEY_CURRENT_USER") ||
                     core::ascii_iequals(root, "HKLM") || core::ascii_iequals(root, "HKEY_LOCAL_MACHINE");
  if (!known) return {};
  return registry.value_names(key);
}

bool is_hard_link_of(const platform::Links& links, const fs::path& first, const fs::path& second) {
  std::error_code ec;
  for (const fs::path* p : {&first, &second}) {
    // symlink_status does not follow links, so a symbolic link in either place gives false even
    // when it leads to the other file.
    if (!fs::is_regular_file(fs::symlink_status(*p, ec)) || ec) return false;
  }
  const auto size1 = fs::file_size(first, ec);
  if (ec) return false;
  // Names of one file share its size, so different sizes settle the question without asking the
  // machine.
  const auto size2 = fs::file_size(second, ec);
  if (ec || size1 != size2) return false;
  // Resolving both paths lets two spellings of one path, or routes through linked folders, compare
  // equal. Only paths that still differ go to the machine.
  const fs::path c1 = fs::canonical(first, ec);
  if (ec) return false;
  const fs::path c2 = fs::canonical(second, ec);
  if (ec) return false;
  if (c1 == c2) return true;
  return links.same_file(c1, c2);
}

std::expected<void, std::string> start_program(const platform::ProgramStarter& starter, const fs::path& program,
                                               const fs::path& working_dir) {
  auto started = starter.start(program, working_dir);
  if (!started) return std::unexpected(start_failure_text(started.error()));
  return {};
}

std::string start_failure_text(const platform::StartFailure& failure) {
  // Two kinds have texts of their own; the System kind passes on the system's message as it
  // stands.
  switch (failure.kind) {
    case platform::StartFailure::Kind::ElevationRefused:
      return texts::kElevationRefused;
    case platform::StartFailure::Kind::ShellExecuteFailed:
      return texts::shell_execute_failed(failure.code);
    case platform::StartFailure::Kind::System:
      break;
  }
  return failure.system_error;
}

std::optional<fs::path> trimmed_or_none(std::string_view text) {
  std::string_view t = core::trim(text);
  if (t.empty()) return std::nullopt;
  return core::path_from_utf8(t);
}

}  // namespace vnk::launch
