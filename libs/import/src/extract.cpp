#include "vnk/import/extract.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "unrar_api.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/import/paths.hpp"
#include "vnk/import/unrar.hpp"

namespace vnk::import {
namespace {

using detail::Archive;
using detail::Header;

constexpr std::size_t kWriteBuffer = 262144;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);


std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::unexpected<ImportError> io_failure(std::string_view format, const std::string& what, int err) {
  return fail(ImportError::io(fmt::format(fmt::runtime(format), what), core::os_error_text(err)));
}

// An output file with a fixed buffer: runs that fit go into the buffer, others are written
// whole after the buffer is emptied.
class FileWriter {
 public:
  static std::expected<std::unique_ptr<FileWriter>, int> create(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(errno);
    return std::unique_ptr<FileWriter>(new FileWriter(fd));
  }
  ~FileWriter() {
    if (fd_ >= 0) ::close(fd_);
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
  explicit FileWriter(int fd) : fd_(fd), buffer_(kWriteBuffer) {}

  std::optional<int> write_all(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return std::nullopt;
  }

  int fd_;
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
    if (code == 0) return {};
    if (code == 22 || code == 24 || password_refused) return fail(ImportError::password_protected());
    if (code == 16 || code == 17 || code == 19)
      return fail(ImportError::io(fmt::format("Không thể ghi file \"{}\"", entry), fmt::format("UnRAR lỗi mã {}", code)));
    return fail(ImportError::damaged(entry));
  }
};

// The entry's place below `destination`; the root folder is spelt as the pack's name.
fs::path entry_target(const fs::path& destination, std::string name, const RarListing& listing) {
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  fs::path target = destination;
  bool first = true;
  for (std::string_view c : core::split(trimmed, '/')) {
    if (first && listing.has_root_folder && core::ascii_iequals(c, listing.pack_name))
      target /= listing.pack_name;
    else
      target /= std::string(c);
    first = false;
  }
  return target;
}

std::expected<void, int> create_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.value());
  return {};
}

// Moves a folder to a name that must not exist yet.
std::expected<void, int> move_folder(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return std::unexpected(errno);
  return {};
}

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

void clear_readonly_tree(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || fs::is_symlink(st)) return;
  if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  if (!fs::is_directory(st)) return;
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) clear_readonly_tree(it->path());
}

std::expected<void, std::string> remove_temp_dir(const fs::path& path) {
  if (!path_exists(path)) return {};
  clear_readonly_tree(path);
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return std::unexpected(core::os_error_text(ec));
  return {};
}

TempDirGuard::TempDirGuard(fs::path working, fs::path temporary, bool remove_temporary)
    : working_(std::move(working)), temporary_(std::move(temporary)), remove_temporary_(remove_temporary) {}

TempDirGuard::~TempDirGuard() {
  if (!armed_) return;
  (void)remove_temp_dir(working_);
  if (remove_temporary_) {
    std::error_code ec;
    fs::remove(temporary_, ec);  // only when empty
  }
}

std::expected<std::string, ImportError> extract_archive(const RarListing& listing, const fs::path& destination,
                                                        const ImportEnv& env) {
  UnrarSession session;
  const fs::path& first = listing.archive;
  const std::string archive_text = core::path_text(first);
  auto wide = to_wide_path(first);
  if (!wide) return fail(wide.error());

  auto ctx = std::make_unique<ExtractionContext>(env, listing.unpacked_size);
  Archive arc(*wide, RAR_OM_EXTRACT, *ctx);
  const int open_code = known_unrar_code(arc.raw_result());
  if (open_code != 0 || !arc.opened()) {
    arc.close();
    ctx->rethrow_fault();
    if (ctx->cancelled()) return fail(ImportError::cancelled());
    if (auto mv = ctx->take_missing_volume()) return fail(ImportError::missing_part(core::path_text(*mv)));
    if (ctx->password_refused || open_code == 22 || open_code == 24) return fail(ImportError::password_protected());
    return fail(import_error_from_unrar(open_code, arc.raw_result(), archive_text, first));
  }

  Header header;
  for (;;) {
    if (ctx->cancelled()) return fail(ImportError::cancelled());
    const int code = known_unrar_code(header.read(arc));
    ctx->rethrow_fault();
    if (ctx->cancelled()) return fail(ImportError::cancelled());
    if (auto mv = ctx->take_missing_volume()) return fail(ImportError::missing_part(core::path_text(*mv)));
    if (code == 10) break;
    if (code != 0) {
      if (code == 22 || code == 24 || ctx->password_refused) return fail(ImportError::password_protected());
      return fail(ImportError::damaged(archive_text));
    }

    std::string name = header.name();
    if (!is_safe_relative_path(name) || header.is_link()) return fail(ImportError::unsafe_paths({name}));
    const fs::path target = entry_target(destination, name, listing);
    const std::uint64_t size = header.unpacked_size();
    const std::uint64_t mtime =
        static_cast<std::uint64_t>(header->MtimeLow) | (static_cast<std::uint64_t>(header->MtimeHigh) << 32);
    ctx->current_name = name;
    ctx->entry_size = size;
    ctx->entry_written = 0;

    if (header.is_folder()) {
      if (auto made = create_folder(target); !made)
        return io_failure("Không thể tạo thư mục \"{}\"", core::path_text(target), made.error());
      if (auto r = ctx->check_entry_result(arc.process(RAR_TEST), name); !r) return fail(r.error());
      continue;
    }

    if (auto made = create_folder(target.parent_path()); !made)
      return io_failure("Không thể tạo thư mục cho \"{}\"", core::path_text(target), made.error());
    auto created = FileWriter::create(target);
    if (!created) return io_failure("Không thể tạo file \"{}\"", name, created.error());
    ctx->writer = std::move(*created);

    if (size == 0 && !ctx->last_report) {
      ctx->report_progress(true);
      if (env.cancel.load()) return fail(ImportError::cancelled());
    }
    const int processed = arc.process(RAR_TEST);
    std::unique_ptr<FileWriter> writer = std::move(ctx->writer);
    if (ctx->write_failure)
      return fail(ImportError::io(fmt::format("Không thể ghi file \"{}\"", ctx->write_failure->first),
                                  ctx->write_failure->second));
    if (auto r = ctx->check_entry_result(processed, name); !r) return fail(r.error());
    if (ctx->entry_written != size) return fail(ImportError::damaged(name));
    if (auto err = writer->flush()) return io_failure("Không thể ghi hết dữ liệu \"{}\"", name, *err);
    if (mtime >= platform::kUnixEpochFileTime)
      (void)env.file_times.set_file_times(target, platform::FileTimeSet{.last_write = mtime});
  }
  arc.close();
  return ctx->current_name;
}

std::expected<fs::path, ImportError> run_extraction_stage(const RarListing& listing, const fs::path& dest_parent,
                                                          const ImportEnv& env) {
  const fs::path destination = dest_parent / listing.pack_name;
  if (path_exists(destination)) return fail(ImportError::destination_exists(destination));
  const std::uint64_t need = saturating_add(listing.unpacked_size, kFreeSpaceMargin);
  if (auto free = free_space_at(dest_parent, env.disk); free && *free < need)
    return fail(ImportError::not_enough_space(need, *free));
  if (env.cancel.load()) return fail(ImportError::cancelled());

  const fs::path temporary = dest_parent / kTempFolderName;
  const fs::path working = temporary / listing.pack_name;
  const bool temporary_existed = path_exists(temporary);
  if (auto removed = remove_temp_dir(working); !removed)
    return fail(ImportError::io(fmt::format("Không dọn được thư mục tạm cũ \"{}\"", core::path_text(working)),
                                removed.error()));
  if (auto made = create_folder(working); !made)
    return io_failure("Không tạo được thư mục tạm \"{}\"", core::path_text(working), made.error());
  TempDirGuard guard(working, temporary, !temporary_existed);

  auto last = extract_archive(listing, listing.has_root_folder ? temporary : working, env);
  if (!last) return fail(last.error());
  if (env.cancel.load()) return fail(ImportError::cancelled());
  if (path_exists(destination)) return fail(ImportError::destination_exists(destination));
  if (auto moved = move_folder(working, destination); !moved)
    return io_failure("Không thể chuyển thư mục giải nén sang \"{}\"", core::path_text(destination), moved.error());
  guard.disarm();
  std::error_code ec;
  fs::remove(temporary, ec);  // only when empty
  if (env.progress) env.progress(ImportProgress{*last, listing.unpacked_size, listing.unpacked_size});
  return destination;
}

}  // namespace vnk::import
