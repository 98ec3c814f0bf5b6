// Whole-file writes below a held folder, and the clean-up of what interrupted writes leave:
// the same calls on every system, through folder handles, so no link is ever followed.
#include "file_writes.hpp"

#include <cerrno>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"

namespace vnk::core {
namespace {

std::unexpected<std::string> failed(int err) { return std::unexpected(os_error_text(err)); }

// Writes the bytes into the new file `temp` below the folder, syncs it and renames it over
// `name`; the temporary file is removed on failure.
std::expected<void, std::string> replace_through(int folder, UniqueFd file, const std::string& temp,
                                                 const std::string& name, std::string_view bytes) {
  auto r = write_all_fd(file.get(), bytes);
  if (r) {
    if (const int err = sync_fd(file.get()); err != 0) r = failed(err);
  }
  if (::close(file.release()) != 0 && r) r = failed(errno);
  if (r) {
    if (auto moved = replace_at(folder, temp, name); !moved) r = failed(moved.error());
  }
  if (!r) {
    (void)remove_entry_at(folder, temp);
    return r;
  }
  // The rename made durable where the system allows it.
  (void)sync_fd(folder);
  return r;
}

bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempLetterCount || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size()))
    if (std::string_view(kTempLetters).find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace

std::expected<void, std::string> write_file_atomic_at(int folder, const std::string& name, std::string_view bytes) {
  auto kind = entry_kind_at(folder, name);
  if (!kind) return failed(kind.error());
  if (*kind && **kind != EntryKind::File)
    return failed(**kind == EntryKind::Link ? ELOOP : **kind == EntryKind::Folder ? EISDIR : EINVAL);
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto letters = temp_letters();
    if (!letters) return failed(EIO);
    const std::string temp = name + ".tmp." + *letters;
    auto file = create_new_file_at(folder, temp);
    if (file) return replace_through(folder, std::move(*file), temp, name, bytes);
    if (file.error() != EEXIST) return failed(file.error());
  }
  return failed(EEXIST);
}

std::expected<void, std::string> write_file_atomic_fixed_temp(const fs::path& path, std::string_view bytes,
                                                              std::string_view temp_suffix) {
  auto at = split_last_name(path);
  if (!at) return failed(EINVAL);
  auto folder = open_folder(at->first);
  if (!folder) return failed(folder.error());
  const std::string temp = at->second + std::string(temp_suffix);
  // What stands under the temporary name is a leftover: it goes by itself (a link is removed,
  // never followed), and the temporary file is made new.
  if (auto cleared = remove_leftover_at(folder->get(), temp); !cleared) return failed(cleared.error());
  auto file = create_new_file_at(folder->get(), temp);
  if (!file) return failed(file.error());
  return replace_through(folder->get(), std::move(*file), temp, at->second, bytes);
}

std::size_t remove_stale_temporaries_at(int folder, const std::string& name, std::string_view temp_suffix) {
  auto names = folder_names(folder);
  if (!names) return 0;
  const std::string prefix = name + std::string(temp_suffix) + ".";
  std::size_t removed = 0;
  for (const std::string& entry : *names) {
    if (!is_temp_name(entry, prefix)) continue;
    auto kind = entry_kind_at(folder, entry);
    if (!kind || *kind != EntryKind::File) continue;
    if (remove_entry_at(folder, entry)) ++removed;
  }
  return removed;
}

std::size_t remove_stale_temporaries(const fs::path& file, std::string_view temp_suffix) {
  auto at = split_last_name(file);
  if (!at) return 0;
  auto folder = open_folder(at->first);
  if (!folder) return 0;
  return remove_stale_temporaries_at(folder->get(), at->second, temp_suffix);
}

}  // namespace vnk::core
