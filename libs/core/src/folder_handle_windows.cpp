// Folders reached through handles on Windows. A name below a held folder is opened at the
// held folder's present place (read from its handle) with FILE_FLAG_OPEN_REPARSE_POINT, so a
// junction or symbolic link under the name is opened as itself and refused, never entered;
// the opened entry is then checked to stand directly in the held folder, so a folder above
// swapped for a link between the two steps is caught too.
#ifdef _WIN32

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "vnk/core/folder_handle.hpp"
#include "vnk/core/text.hpp"
#include "windows_errno.hpp"

namespace vnk::core {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A reparse point whose tag has this bit names another place: a junction or a symbolic link.
constexpr DWORD kNameSurrogateBit = 0x20000000;

// Closes a Windows handle unless it was handed on.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE h_;
};

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

std::unexpected<int> last_error() { return std::unexpected(errno_from_windows(::GetLastError())); }

// The handle as a C runtime descriptor that owns it.
std::expected<UniqueFd, int> as_fd(Handle& h, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), flags);
  if (fd < 0) return std::unexpected(EMFILE);
  h.release();
  return UniqueFd(fd);
}

// The present full path of what the handle holds ("\\?\C:\..." form).
std::expected<std::wstring, int> path_of(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return last_error();
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(n + 1);
  }
}

// One name below a folder: not empty, not "." or "..", no separator and no stream marker.
bool is_single_name(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

// The path of `name` below the held folder.
std::expected<std::wstring, int> child_path(int parent, const std::string& name) {
  const std::wstring wide = utf8_to_wide(name);
  if (!is_single_name(wide)) return std::unexpected(EINVAL);
  auto base = path_of(handle_of(parent));
  if (!base) return std::unexpected(base.error());
  if (!base->empty() && base->back() != L'\\') *base += L'\\';
  return *base + wide;
}

bool same_text_ignoring_case(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

struct Entry {
  DWORD attributes = 0;
  DWORD tag = 0;
  bool is_link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag & kNameSurrogateBit); }
  bool is_folder() const { return !is_link() && (attributes & FILE_ATTRIBUTE_DIRECTORY); }
};

std::expected<Entry, int> entry_of(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) return last_error();
  return Entry{info.FileAttributes, info.ReparseTag};
}

// Opens `name` below the held folder as itself (a link is not followed) and checks that what
// was opened stands in that folder.
std::expected<Handle, int> open_entry(int parent, const std::string& name, DWORD access, DWORD disposition,
                                      DWORD attributes = 0) {
  auto path = child_path(parent, name);
  if (!path) return std::unexpected(path.error());
  Handle h(::CreateFileW(path->c_str(), access, kShareAll, nullptr, disposition,
                         attributes | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return last_error();
  auto at = path_of(h.get());
  if (!at) return std::unexpected(at.error());
  if (!same_text_ignoring_case(*at, *path)) return std::unexpected(ELOOP);
  return h;
}

// Marks the opened entry for removal; it goes when the last handle to it is closed.
std::expected<void, int> remove_opened(HANDLE h) {
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) return last_error();
  return {};
}

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Clears the read-only mark of the opened entry (opened with FILE_WRITE_ATTRIBUTES).
bool clear_readonly(HANDLE h) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return false;
  if (!(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) return false;
  basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Zero times are left as they are.
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart =
      basic.ChangeTime.QuadPart = 0;
  return ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace

std::expected<UniqueFd, int> open_folder(const std::filesystem::path& dir) {
  const std::wstring path = dir.empty() ? L"." : dir.native();
  Handle h(::CreateFileW(path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
  if (!h.valid()) return last_error();
  auto entry = entry_of(h.get());
  if (!entry) return std::unexpected(entry.error());
  if (!(entry->attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(ENOTDIR);
  return as_fd(h, _O_RDONLY);
}

std::expected<UniqueFd, int> open_subfolder(int parent, const std::string& name) {
  auto h = open_entry(parent, name, kFolderAccess, OPEN_EXISTING);
  if (!h) return std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (entry->is_link()) return std::unexpected(ELOOP);
  if (!entry->is_folder()) return std::unexpected(ENOTDIR);
  return as_fd(*h, _O_RDONLY);
}

std::expected<UniqueFd, int> make_subfolder(int parent, const std::string& name) {
  auto path = child_path(parent, name);
  if (!path) return std::unexpected(path.error());
  if (!::CreateDirectoryW(path->c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
  return open_subfolder(parent, name);
}

std::expected<std::vector<std::string>, int> folder_names(int folder) {
  const HANDLE h = handle_of(folder);
  std::vector<std::string> names;
  // Aligned for the records the listing writes into it.
  std::vector<LONGLONG> buf(8192);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(h, kind, buf.data(), static_cast<DWORD>(buf.size() * sizeof(LONGLONG)))) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_NO_MORE_FILES) break;
      return std::unexpected(errno_from_windows(err));
    }
    kind = FileIdBothDirectoryInfo;
    const auto* at = reinterpret_cast<const std::byte*>(buf.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(wide_to_utf8(name));
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
  return names;
}

std::expected<void, int> remove_tree_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, DELETE | FILE_WRITE_ATTRIBUTES | kFolderAccess, OPEN_EXISTING);
  if (!h) return h.error() == ENOENT ? std::expected<void, int>() : std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (!entry->is_folder()) {
    // As on Linux, a read-only file is removed too; a link is removed by itself.
    auto removed = remove_opened(h->get());
    if (!removed && !entry->is_link() && clear_readonly(h->get())) removed = remove_opened(h->get());
    return removed;
  }
  auto folder = as_fd(*h, _O_RDONLY);
  if (!folder) return std::unexpected(folder.error());
  auto names = folder_names(folder->get());
  if (!names) return std::unexpected(names.error());
  for (const std::string& n : *names)
    if (auto r = remove_tree_at(folder->get(), n); !r) return r;
  return remove_opened(handle_of(folder->get()));
}

bool is_link(const std::filesystem::path& path) {
  Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return false;
  auto entry = entry_of(h.get());
  return entry && entry->is_link();
}

std::expected<std::optional<EntryKind>, int> entry_kind_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  if (!h) return h.error() == ENOENT ? std::expected<std::optional<EntryKind>, int>(std::nullopt) : std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (entry->is_link()) return EntryKind::Link;
  if (entry->is_folder()) return EntryKind::Folder;
  return ::GetFileType(h->get()) == FILE_TYPE_DISK ? EntryKind::File : EntryKind::Other;
}

std::expected<UniqueFd, int> create_file_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!h) return std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (entry->is_link()) return std::unexpected(ELOOP);
  if (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(EISDIR);
  FILE_END_OF_FILE_INFO end{};
  if (!::SetFileInformationByHandle(h->get(), FileEndOfFileInfo, &end, sizeof end)) return last_error();
  return as_fd(*h, _O_WRONLY);
}

std::expected<UniqueFd, int> create_new_file_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (!h) return std::unexpected(h.error());
  return as_fd(*h, _O_WRONLY);
}

std::expected<void, int> make_writable_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
  if (!h) return std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (entry->is_link() || !(entry->attributes & FILE_ATTRIBUTE_READONLY)) return {};
  if (!clear_readonly(h->get())) return last_error();
  return {};
}

std::expected<void, int> remove_entry_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  if (!h) return std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (entry->is_folder()) return std::unexpected(EISDIR);
  return remove_opened(h->get());
}

std::expected<void, int> remove_empty_folder_at(int parent, const std::string& name) {
  auto h = open_entry(parent, name, DELETE | kFolderAccess, OPEN_EXISTING);
  if (!h) return std::unexpected(h.error());
  auto entry = entry_of(h->get());
  if (!entry) return std::unexpected(entry.error());
  if (!entry->is_folder()) return std::unexpected(ENOTDIR);
  auto folder = as_fd(*h, _O_RDONLY);
  if (!folder) return std::unexpected(folder.error());
  auto names = folder_names(folder->get());
  if (!names) return std::unexpected(names.error());
  if (!names->empty()) return std::unexpected(ENOTEMPTY);
  return remove_opened(handle_of(folder->get()));
}

namespace {

// Moves `name` below `from` to `new_name` below `to` with the given MoveFileExW flags. The entry
// is checked to stand in `from`, then let go: the move needs it unopened.
std::expected<void, int> move_at(int from, const std::string& name, int to, const std::string& new_name, DWORD flags) {
  std::wstring source;
  {
    auto h = open_entry(from, name, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (!h) return std::unexpected(h.error());
    auto at = path_of(h->get());
    if (!at) return std::unexpected(at.error());
    source = std::move(*at);
  }
  auto target = child_path(to, new_name);
  if (!target) return std::unexpected(target.error());
  if (!::MoveFileExW(source.c_str(), target->c_str(), flags)) return last_error();
  return {};
}

}  // namespace

std::expected<void, int> replace_at(int folder, const std::string& from, const std::string& to) {
  return move_at(folder, from, folder, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

std::expected<void, int> move_to_new_name_at(int from, int to, const std::string& name) {
  return move_at(from, name, to, name, 0);
}

}  // namespace vnk::core

#endif
