/*
 * Works on entries of a folder through an open descriptor of that folder plus one name, so the
 * work stays in the same folder even if its path is renamed or replaced meanwhile. A caller would
 * typically split a path with split_last_name, open the folder part with open_folder, and pass the
 * descriptor and the name to the other calls. Failures come back as errno values in std::expected.
 * On Windows just the path splitting and the leftover removal are compiled from here.
 */
#include "vnk/core/folder_handle.hpp"

#include "vnk/core/files.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#endif

namespace vnk::core {
#ifndef _WIN32
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One name below a folder: not empty, not "." or "..", no separator, so nothing along the
// way is looked up and no link there is followed.
bool is_single_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Takes over a descriptor straight from an open call. errno is read at once, before another call
// can overwrite it.
std::expected<UniqueFd, int> opened(int fd) {
  if (fd < 0) return std::unexpected(errno);
  return UniqueFd(fd);
}

}  // namespace

// Unlike open_subfolder, this follows links, since kFolderFlags with its O_NOFOLLOW is not used.
// An empty path means the current folder.
std::expected<UniqueFd, int> open_folder(const std::filesystem::path& dir) {
  return opened(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::expected<UniqueFd, int> open_subfolder(int parent, const std::string& name) {
  if (!is_single_name(name)) return std::unexpected(EINVAL);
  return opened(::openat(parent, name.c_str(), kFolderFlags));
}

std::expected<UniqueFd, int> make_subfolder(int parent, const std::string& name) {
  if (!is_single_name(name)) return std::unexpected(EINVAL);
  // An existing entry is accepted here because the open below decides: it succeeds for a real
  // folder and fails for a file or a link.
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
  return open_subfolder(parent, name);
}

std::expected<std::vector<std::string>, int> folder_names(int folder) {
  // A fresh open of the folder, so the caller's handle keeps its own position.
  int fd = ::openat(folder, ".", kFolderFlags);
  if (fd < 0) return std::unexpected(errno);
  // On success the stream owns fd and closedir closes it; only on failure must fd be closed by
  // hand, with errno saved first because close may change it.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on error, so errno must be zero before each call to
  // tell them apart.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return std::unexpected(err);
  return names;
}

// Deletes depth first and stops at the first failure, leaving what was already removed gone. A
// missing entry counts as success. One folder descriptor stays open per nesting level during the
// recursion.
std::expected<void, int> remove_tree_at(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::expected<void, int>() : std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) {
    auto folder = open_subfolder(parent, name);
    // Replaced by something else since the look: that is removed by itself below.
    if (!folder && folder.error() != ELOOP && folder.error() != ENOTDIR) return std::unexpected(folder.error());
    if (folder) {
      auto names = folder_names(folder->get());
      if (!names) return std::unexpected(names.error());
      for (const std::string& n : *names)
        if (auto r = remove_tree_at(folder->get(), n); !r) return r;
      // ENOTDIR means the name no longer holds a folder, so control falls through to the plain
      // unlink below.
      if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
      if (errno != ENOTDIR) return std::unexpected(errno);
    }
  }
  if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(errno);
  return {};
}

// An absent name is a successful nullopt, not an error. A link is reported as Link whatever it
// points to.
std::expected<std::optional<EntryKind>, int> entry_kind_at(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::expected<std::optional<EntryKind>, int>(std::nullopt) : std::unexpected(errno);
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

std::expected<UniqueFd, int> create_file_at(int parent, const std::string& name) {
  if (!is_single_name(name)) return std::unexpected(EINVAL);
  return opened(::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
}

// O_EXCL makes an existing name fail with EEXIST, where create_file_at would empty the file.
std::expected<UniqueFd, int> create_new_file_at(int parent, const std::string& name) {
  if (!is_single_name(name)) return std::unexpected(EINVAL);
  return opened(::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

std::expected<void, int> make_writable_at(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(errno);
  if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR) != 0) return {};
  // Adds just the owner's write bit and keeps the other permission bits: 0444 becomes 0644.
  if (::fchmodat(parent, name.c_str(), (st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(errno);
  return {};
}

std::expected<void, int> remove_entry_at(int parent, const std::string& name) {
  if (::unlinkat(parent, name.c_str(), 0) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, int> remove_empty_folder_at(int parent, const std::string& name) {
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return std::unexpected(errno);
  return {};
}

// RENAME_NOREPLACE checks and moves in one step, so an existing target gives EEXIST and is never
// overwritten.
std::expected<void, int> move_to_new_name_at(int from, int to, const std::string& name) {
  if (::renameat2(from, name.c_str(), to, name.c_str(), RENAME_NOREPLACE) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, int> replace_at(int folder, const std::string& from, const std::string& to) {
  if (!is_single_name(from) || !is_single_name(to)) return std::unexpected(EINVAL);
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return std::unexpected(errno);
  return {};
}
#endif

// Removes a single entry but not a folder's contents, so a folder that still holds something gives
// an error. An entry that vanishes between the look and the removal counts as done.
std::expected<void, int> remove_leftover_at(int parent, const std::string& name) {
  auto kind = entry_kind_at(parent, name);
  if (!kind) return std::unexpected(kind.error());
  if (!*kind) return {};
  auto removed = **kind == EntryKind::Folder ? remove_empty_folder_at(parent, name) : remove_entry_at(parent, name);
  if (!removed && removed.error() == ENOENT) return {};
  return removed;
}

#ifndef _WIN32
bool is_link(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) && !ec;
}
#endif

// Trailing separators are dropped first: "a/b/" gives ("a", "b"), and plain "b" gives (".", "b").
// A root such as "/" has no last name and gives nullopt.
std::optional<std::pair<std::filesystem::path, std::string>> split_last_name(const std::filesystem::path& path) {
  std::filesystem::path p = path;
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
#ifdef _WIN32
  const std::string name = path_text(p.filename());
#else
  const std::string name = p.filename().native();
#endif
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::filesystem::path folder = p.parent_path();
  return std::pair{folder.empty() ? std::filesystem::path(".") : folder, name};
}

}  // namespace vnk::core
