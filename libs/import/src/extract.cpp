#include "extract.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "paths.hpp"
#include "texts.hpp"
#include "unrar.hpp"
#include "unrar_api.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/text.hpp"

namespace vnk::import {
namespace {

using detail::Archive;
using detail::Header;
using detail::is_password_code;

constexpr std::size_t kWriteBuffer = 262144;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);


std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::unexpected<ImportError> io_failure(std::string message, int err) {
  return fail(ImportError::io(std::move(message), core::os_error_text(err)));
}

// An output file with a fixed buffer: runs that fit go into the buffer, others are written
// whole after the buffer is emptied.
class FileWriter {
 public:
  // Creates or truncates `name` in `folder`; a link under that name is refused, not followed.
  static std::expected<std::unique_ptr<FileWriter>, int> create(int folder, const std::string& name) {
    auto fd = core::create_file_at(folder, name);
    if (!fd) return std::unexpected(fd.error());
    return std::unique_ptr<FileWriter>(new FileWriter(std::move(*fd)));
  }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // On failure answers the errno value.
  std::optional<int> append(const std::uint8_t* data, std::size_t n) {
    if (n <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, data, n);
      used_ += n;
      return std::nullopt;
    }
    if (auto err = flush()) return err;
    if (n <= buffer_.size()) {
      std::memcpy(buffer_.data(), data, n);
      used_ = n;
      return std::nullopt;
    }
    return write_all(data, n);
  }
  std::optional<int> flush() {
    auto err = write_all(buffer_.data(), used_);
    used_ = 0;
    return err;
  }

 private:
  explicit FileWriter(core::UniqueFd fd) : fd_(std::move(fd)), buffer_(kWriteBuffer) {}

  std::optional<int> write_all(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
      const auto w = ::write(fd_.get(), data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return std::nullopt;
  }

  core::UniqueFd fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
};

// State of one extraction pass, handed to the library as callback user data.
struct ExtractionContext : detail::CallbackState {
  ExtractionContext(const ImportEnv& e, std::uint64_t total) : env(e), total_bytes(total) { password = e.password; }

  const ImportEnv& env;
  std::string current_name;
  std::unique_ptr<FileWriter> writer;
  std::optional<std::pair<std::string, std::string>> write_failure;  // entry name, system error
  std::optional<std::chrono::steady_clock::time_point> last_report;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t entry_size = 0;
  std::uint64_t entry_written = 0;
  bool aborted = false;

  bool cancelled() const { return aborted || env.cancel.load(); }

  int on_message(UINT msg, LPARAM p1, LPARAM p2) {
    if (auto a = answer_common(msg, p1, p2)) return *a;
    if (msg != UCM_PROCESSDATA) return 0;
    if (env.cancel.load()) {
      aborted = true;
      return -1;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(p1);
    if (data != nullptr && p2 > 0 && entry_written < entry_size) {
      const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(p2), entry_size - entry_written);
      if (writer) {
        if (auto err = writer->append(data, static_cast<std::size_t>(n))) {
          if (!write_failure) write_failure.emplace(current_name, core::os_error_text(*err));
          return -1;
        }
      }
      entry_written += n;
      done_bytes = std::min(saturating_add(done_bytes, n), total_bytes);
    }
    report_progress(false);
    if (env.cancel.load()) {
      aborted = true;
      return -1;
    }
    return 0;
  }

  void report_progress(bool only_if_first) {
    const auto now = env.clock.steady_now();
    if (last_report && (only_if_first || done_bytes >= total_bytes || now - *last_report < kProgressInterval)) return;
    last_report = now;
    if (env.progress) env.progress(ImportProgress{current_name, done_bytes, total_bytes});
  }

  // Faults, cancel and a missing volume first, then the library's code for the entry.
  std::expected<void, ImportError> check_entry_result(int raw, const std::string& entry) {
    rethrow_fault();
    if (cancelled()) return fail(ImportError::cancelled());
    if (auto mv = take_missing_volume()) return fail(ImportError::missing_part(core::path_text(*mv)));
    const int code = known_unrar_code(raw);
    if (code == ERAR_SUCCESS) return {};
    if (is_password_code(code) || password_refused) return fail(ImportError::password_protected());
    if (code == ERAR_ECREATE || code == ERAR_ECLOSE || code == ERAR_EWRITE)
      return fail(ImportError::io(texts::file_not_written(entry), texts::unrar_code(code)));
    return fail(ImportError::damaged(entry));
  }
};

// The entry's names below the destination; the root folder is spelt as the pack's name.
std::vector<std::string> entry_names(std::string name, const RarListing& listing) {
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::vector<std::string> names;
  for (std::string_view c : core::split(trimmed, '/')) {
    if (names.empty() && listing.has_root_folder && core::ascii_iequals(c, listing.pack_name))
      names.push_back(listing.pack_name);
    else
      names.emplace_back(c);
  }
  return names;
}

fs::path joined(fs::path base, std::span<const std::string> names) {
  for (const std::string& n : names) base /= core::path_from_utf8(n);
  return base;
}

// The folders of the entries below the destination, created one name at a time relative to
// the folder above and never through a link; the folder of the last entry stays open for the
// next one. A destination given only by path is created (following links: the caller chose
// it) when the first entry needs it.
class EntryFolders {
 public:
  EntryFolders(fs::path destination, int destination_fd) : path_(std::move(destination)), destination_(destination_fd) {}

  // The folder holding `names`, created where missing.
  std::expected<int, int> open(std::span<const std::string> names) {
    if (destination_ < 0) {
      std::error_code ec;
      fs::create_directories(path_, ec);
      if (ec) return std::unexpected(ec.value());
      auto opened = core::open_folder(path_);
      if (!opened) return std::unexpected(opened.error());
      owned_ = std::move(*opened);
      destination_ = owned_.get();
    }
    if (names.empty()) return destination_;
    if (held_.valid() && std::ranges::equal(names, held_names_)) return held_.get();
    core::UniqueFd folder;
    int at = destination_;
    for (const std::string& n : names) {
      auto sub = core::make_subfolder(at, n);
      if (!sub) return std::unexpected(sub.error());
      folder = std::move(*sub);
      at = folder.get();
    }
    held_ = std::move(folder);
    held_names_.assign(names.begin(), names.end());
    return held_.get();
  }

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  int destination_;
  core::UniqueFd owned_;
  core::UniqueFd held_;
  std::vector<std::string> held_names_;
};

// Clears read-only marks below `parent`/`name` without following links.
void clear_readonly_at(int parent, const std::string& name) {
  const auto kind = core::entry_kind_at(parent, name);
  if (!kind || !*kind || **kind == core::EntryKind::Link) return;
  (void)core::make_writable_at(parent, name);
  if (**kind != core::EntryKind::Folder) return;
  auto folder = core::open_subfolder(parent, name);
  if (!folder) return;
  auto names = core::folder_names(folder->get());
  if (!names) return;
  for (const std::string& n : *names) clear_readonly_at(folder->get(), n);
}

std::expected<void, int> remove_temp_dir_at(int parent, const std::string& name) {
  clear_readonly_at(parent, name);
  return core::remove_tree_at(parent, name);
}

// The folder of `path`, held open, and the last name of the path.
struct FolderAndName {
  core::UniqueFd folder;
  std::string name;
};
std::expected<FolderAndName, int> open_parent_of(const fs::path& path) {
  auto split = core::split_last_name(path);
  if (!split) return std::unexpected(EINVAL);
  auto folder = core::open_folder(split->first);
  if (!folder) return std::unexpected(folder.error());
  return FolderAndName{std::move(*folder), std::move(split->second)};
}

// The import's temporary folder beside the destination, held open. A link planted under its
// name is removed by itself, never followed; anything else but a folder there is refused.
struct TemporaryFolder {
  core::UniqueFd fd;
  bool created = false;
};
std::expected<TemporaryFolder, int> open_temporary_folder(int parent) {
  const std::string name(kTempFolderName);
  const auto kind = core::entry_kind_at(parent, name);
  bool existed = kind && kind->has_value();
  if (existed && **kind == core::EntryKind::Link) {
    if (auto removed = core::remove_entry_at(parent, name); !removed) return std::unexpected(removed.error());
    existed = false;
  }
  auto fd = core::make_subfolder(parent, name);
  if (!fd) return std::unexpected(fd.error());
  return TemporaryFolder{std::move(*fd), !existed};
}

// Moves `name` from one folder to another where the name must not exist yet.
std::expected<void, int> move_folder(int from, int to, const std::string& name) {
  return core::move_to_new_name_at(from, to, name);
}

std::expected<std::string, ImportError> extract_into(const RarListing& listing, EntryFolders& folders,
                                                     const ImportEnv& env);

constexpr std::uint64_t kFreeSpaceMargin = 1073741824;

// Removes the working folder `working_name` inside the temporary folder (and the temporary
// folder from `parent` when this import created it and it is empty) unless disarmed; also
// when the stage is left by an exception. Both folders are given as open handles, which must
// outlive the guard, so nothing is reached through a link put in their place.
class TempDirGuard {
 public:
  TempDirGuard(int parent, int temporary, std::string working_name, bool remove_temporary)
      : parent_(parent), temporary_(temporary), working_name_(std::move(working_name)),
        remove_temporary_(remove_temporary) {}
  ~TempDirGuard() {
    if (!armed_) return;
    (void)remove_temp_dir_at(temporary_, working_name_);
    // Only when empty; whatever else stands under the name now is left alone.
    if (remove_temporary_) (void)core::remove_empty_folder_at(parent_, std::string(kTempFolderName));
  }
  TempDirGuard(const TempDirGuard&) = delete;
  TempDirGuard& operator=(const TempDirGuard&) = delete;
  void disarm() { armed_ = false; }

 private:
  int parent_;
  int temporary_;
  std::string working_name_;
  bool remove_temporary_;
  bool armed_ = true;
};

}  // namespace

bool path_exists(const fs::path& path) {
  if (detail::metadata_readable(path)) return true;
  std::error_code ec;
  (void)fs::symlink_status(path, ec);
  return !ec;
}

std::optional<std::uint64_t> free_space_at(const fs::path& path, const platform::DiskSpace& disk) {
  std::error_code ec;
  fs::path p = path;
  if (p.empty() || p.is_relative()) {
    fs::path cwd = fs::current_path(ec);
    if (ec) return std::nullopt;
    p = cwd / p;
  }
  for (;;) {
    if (fs::is_directory(p, ec)) return disk.available_bytes(p);
    fs::path parent = p.parent_path();
    if (parent == p || parent.empty()) return std::nullopt;
    p = std::move(parent);
  }
}

std::expected<void, std::string> remove_temp_dir(const fs::path& path) {
  if (!path_exists(path)) return {};
  auto at = open_parent_of(path);
  if (!at) return std::unexpected(core::os_error_text(at.error()));
  if (auto removed = remove_temp_dir_at(at->folder.get(), at->name); !removed)
    return std::unexpected(core::os_error_text(removed.error()));
  return {};
}

std::expected<std::string, ImportError> extract_archive(const RarListing& listing, const fs::path& destination,
                                                        const ImportEnv& env) {
  EntryFolders folders(destination, -1);
  return extract_into(listing, folders, env);
}

namespace {

std::expected<std::string, ImportError> extract_into(const RarListing& listing, EntryFolders& folders,
                                                     const ImportEnv& env) {
  UnrarSession session;
  const fs::path& first = listing.archive;
  const std::string archive_text = core::path_text(first);
  auto wide = to_wide_path(first);
  if (!wide) return fail(wide.error());

  auto ctx = std::make_unique<ExtractionContext>(env, listing.unpacked_size);
  Archive arc(first, *wide, RAR_OM_EXTRACT, *ctx);
  if (arc.refused()) return fail(*arc.refused());
  const int open_code = known_unrar_code(arc.raw_result());
  if (open_code != ERAR_SUCCESS || !arc.opened()) {
    arc.close();
    ctx->rethrow_fault();
    if (ctx->cancelled()) return fail(ImportError::cancelled());
    if (auto mv = ctx->take_missing_volume()) return fail(ImportError::missing_part(core::path_text(*mv)));
    if (ctx->password_refused || is_password_code(open_code)) return fail(ImportError::password_protected());
    return fail(import_error_from_unrar(open_code, arc.raw_result(), archive_text, first));
  }

  Header header;
  for (;;) {
    if (ctx->cancelled()) return fail(ImportError::cancelled());
    const int code = known_unrar_code(header.read(arc));
    ctx->rethrow_fault();
    if (ctx->cancelled()) return fail(ImportError::cancelled());
    if (auto mv = ctx->take_missing_volume()) return fail(ImportError::missing_part(core::path_text(*mv)));
    if (code == ERAR_END_ARCHIVE) break;
    if (code != ERAR_SUCCESS) {
      if (is_password_code(code) || ctx->password_refused) return fail(ImportError::password_protected());
      return fail(ImportError::damaged(archive_text));
    }

    std::string name = header.name();
    if (!is_safe_relative_path(name) || header.is_link()) return fail(ImportError::unsafe_paths({name}));
    const std::vector<std::string> names = entry_names(name, listing);
    const fs::path target = joined(folders.path(), names);
    const std::uint64_t size = header.unpacked_size();
    const std::uint64_t mtime =
        static_cast<std::uint64_t>(header->MtimeLow) | (static_cast<std::uint64_t>(header->MtimeHigh) << 32);
    ctx->current_name = name;
    ctx->entry_size = size;
    ctx->entry_written = 0;

    if (header.is_folder()) {
      if (auto made = folders.open(names); !made)
        return io_failure(texts::folder_not_created(core::path_text(target)), made.error());
      if (auto r = ctx->check_entry_result(arc.process(RAR_TEST), name); !r) return fail(r.error());
      continue;
    }

    auto parent = folders.open(std::span(names).first(names.size() - 1));
    if (!parent) return io_failure(texts::parent_folder_not_created(core::path_text(target)), parent.error());
    auto created = FileWriter::create(*parent, names.back());
    if (!created) return io_failure(texts::file_not_created(name), created.error());
    ctx->writer = std::move(*created);

    if (size == 0 && !ctx->last_report) {
      ctx->report_progress(true);
      if (env.cancel.load()) return fail(ImportError::cancelled());
    }
    const int processed = arc.process(RAR_TEST);
    std::unique_ptr<FileWriter> writer = std::move(ctx->writer);
    if (ctx->write_failure)
      return fail(ImportError::io(texts::file_not_written(ctx->write_failure->first), ctx->write_failure->second));
    if (auto r = ctx->check_entry_result(processed, name); !r) return fail(r.error());
    if (ctx->entry_written != size) return fail(ImportError::damaged(name));
    if (auto err = writer->flush()) return io_failure(texts::file_not_flushed(name), *err);
    writer.reset();  // closed first: on Windows a close after writing would stamp its own time
    if (mtime >= platform::kUnixEpochFileTime)
      (void)env.file_times.set_file_times(target, platform::FileTimeSet{.last_write = mtime});
  }
  arc.close();
  return ctx->current_name;
}

}  // namespace

std::expected<fs::path, ImportError> run_extraction_stage(const RarListing& listing, const fs::path& dest_parent,
                                                          const ImportEnv& env) {
  const fs::path destination = dest_parent / core::path_from_utf8(listing.pack_name);
  if (path_exists(destination)) return fail(ImportError::destination_exists(destination));
  const std::uint64_t need = saturating_add(listing.unpacked_size, kFreeSpaceMargin);
  if (auto free = free_space_at(dest_parent, env.disk); free && *free < need)
    return fail(ImportError::not_enough_space(need, *free));
  if (env.cancel.load()) return fail(ImportError::cancelled());

  // Every folder below the parent is reached through the handle of the folder above it.
  const fs::path temporary = dest_parent / core::path_from_utf8(kTempFolderName);
  const fs::path working = temporary / core::path_from_utf8(listing.pack_name);
  auto parent = core::open_folder(dest_parent);
  if (!parent) return io_failure(texts::temporary_folder_not_created(core::path_text(working)), parent.error());
  auto temp = open_temporary_folder(parent->get());
  if (!temp) return io_failure(texts::temporary_folder_not_created(core::path_text(working)), temp.error());
  const int temp_fd = temp->fd.get();
  if (auto removed = remove_temp_dir_at(temp_fd, listing.pack_name); !removed)
    return io_failure(texts::old_temporary_folder_not_cleared(core::path_text(working)), removed.error());
  // The guard outlives every handle below the temporary folder, which Windows keeps from
  // being removed while open.
  TempDirGuard guard(parent->get(), temp_fd, listing.pack_name, temp->created);
  auto work = core::make_subfolder(temp_fd, listing.pack_name);
  if (!work) return io_failure(texts::temporary_folder_not_created(core::path_text(working)), work.error());

  // The folders are let go before the move: Windows moves no folder with a handle open below it.
  auto last = [&] {
    EntryFolders folders = listing.has_root_folder ? EntryFolders(temporary, temp_fd) : EntryFolders(working, work->get());
    return extract_into(listing, folders, env);
  }();
  work->reset();
  if (!last) return fail(last.error());
  if (env.cancel.load()) return fail(ImportError::cancelled());
  if (path_exists(destination)) return fail(ImportError::destination_exists(destination));
  if (auto moved = move_folder(temp_fd, parent->get(), listing.pack_name); !moved)
    return io_failure(texts::extracted_folder_not_moved(core::path_text(destination)), moved.error());
  guard.disarm();
  (void)core::remove_empty_folder_at(parent->get(), std::string(kTempFolderName));  // only when empty
  if (env.progress) env.progress(ImportProgress{*last, listing.unpacked_size, listing.unpacked_size});
  return destination;
}

}  // namespace vnk::import
