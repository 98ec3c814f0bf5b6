#include "mods_util.hpp"
#include "vnk/launch/mods.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include <fmt/format.h>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/env.hpp"
#include "vnk/launch/time_text.hpp"

namespace vnk::launch {

namespace {

using core::is_dir;
using detail::join;

// A real folder, not a link to one.
bool is_plain_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec)) && !ec;
}

std::optional<std::uintmax_t> file_size_or_none(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  return n;
}

bool metadata_readable(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

// The entries of a folder; unreadable entries and unlistable folders give nothing.
std::vector<fs::path> folder_entries(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

void walk_into(const fs::path& folder, FolderWalk& walk) {
  std::vector<fs::path> entries = folder_entries(folder);
  std::sort(entries.begin(), entries.end());
  for (const fs::path& e : entries) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(e, ec);
    if (ec) continue;
    if (fs::is_directory(own)) {
      walk.folders.push_back(e);
      walk_into(e, walk);
    } else if (fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(fs::status(e, ec)) && !ec)) {
      walk.files.push_back(e);
    }
  }
}

// The file's name as UTF-8; none when the name is not valid UTF-8 or there is none.
std::optional<std::string> utf8_file_name(const fs::path& p) {
  std::string name = p.filename().native();
  if (name.empty() || !core::is_valid_utf8(name)) return std::nullopt;
  return name;
}

// Appends the bytes at the end of the file, creating it; interrupted or partial writes are
// continued.
void append_to_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

bool has_fifamod_extension(const fs::path& p) {
  return core::ascii_iequals(p.extension().native(), ".fifamod");
}

std::string fallback_relative(const PackInfo& pack) {
  const std::string_view code = core::edition_code(pack.game);
  return pack.main_dir != pack.root ? fmt::format("Main\\mm\\Mods\\{}", code) : fmt::format("mm\\Mods\\{}", code);
}

}  // namespace

std::string_view step_status_text(StepStatus s) {
  switch (s) {
    case StepStatus::Done:
      return "done";
    case StepStatus::Skipped:
      return "skipped";
    case StepStatus::Warn:
      return "warn";
    case StepStatus::Error:
      break;
  }
  return "error";
}

std::expected<core::Json, std::string> serialize_launch_report(const LaunchReport& report) {
  core::Json steps = core::Json::array();
  for (const LaunchStep& s : report.steps) {
    steps.push_back({{"id", s.id}, {"title", s.title}, {"status", step_status_text(s.status)}, {"detail", s.detail}});
  }
  core::Json launched = core::Json::array();
  for (const fs::path& p : report.launched) {
    if (!core::is_valid_utf8(p.native())) return std::unexpected(std::string("path contains invalid UTF-8 characters"));
    launched.push_back(p.native());
  }
  return core::Json{{"steps", std::move(steps)}, {"warnings", report.warnings}, {"launched", std::move(launched)}};
}

FolderWalk walk_folder(const fs::path& folder) {
  FolderWalk walk;
  walk_into(folder, walk);
  return walk;
}

std::expected<void, std::string> remove_file_forced(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return {};
  int err = errno;
  if (err != EACCES && err != EPERM) return std::unexpected(core::os_error_text(err));
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
    (void)::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
  if (::unlink(path.c_str()) == 0) return {};
  return std::unexpected(core::os_error_text(errno));
}

std::vector<fs::path> list_old_pack_folders(const fs::path& mod_cua_bo, std::string_view pack_id) {
  std::vector<fs::path> out;
  for (const fs::path& e : folder_entries(mod_cua_bo)) {
    if (!is_plain_dir(e)) continue;
    auto name = utf8_file_name(e);
    if (name && !core::ascii_iequals(*name, pack_id)) out.push_back(e);
  }
  return out;
}

bool is_mod_store_folder(const fs::path& folder, core::GameEdition edition, const fs::path& mm_dir) {
  const std::string text = core::path_text(folder);
  const std::vector<std::string_view> pieces = core::path_pieces(text);
  if (pieces.size() < 3) return false;
  const std::size_t n = pieces.size();
  if (!core::ascii_iequals(pieces[n - 1], core::edition_code(edition)) || !core::ascii_iequals(pieces[n - 2], "Mods"))
    return false;
  if (core::ascii_iequals(pieces[n - 3], "FIFA Mod Manager")) return true;
  return core::same_path(folder, mm_dir / "Mods" / core::edition_code(edition));
}

std::optional<std::string> read_pack_code(const fs::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes || !core::is_valid_utf8(*bytes)) return std::nullopt;
  for (std::string_view line : core::split(strip_byte_order_marks(*bytes), '\n')) {
    std::string_view t = core::trim(line);
    if (!t.empty()) return std::string(t);
  }
  return std::nullopt;
}

fs::path pack_mods_folder(const PackInfo& pack) {
  fs::path folder = pack.mm_dir / "mod_cua_bo";
  if (pack.pack_id) folder /= *pack.pack_id;
  return folder;
}

ModSyncResult sync_mod_library(const PackInfo& pack, const std::optional<ModLibrary>& given, bool dry_run,
                               const platform::Machine& machine) {
  ModSyncResult r;
  std::string source_label;
  if (given) {
    r.library = given->path;
    source_label = log_label(given->source);
  } else {
    r.library = pack.mm_dir / "Mods" / core::edition_code(pack.game);
    source_label = fmt::format("khong tim duoc, dung {}", fallback_relative(pack));
  }
  const std::string library_text = core::path_text(r.library);

  if (!pack.pack_id) {
    r.status = StepStatus::Skipped;
    r.detail = "Không có ma_goi.txt, bỏ qua bước nạp mod.";
    return r;
  }
  const std::string& pack_id = *pack.pack_id;
  const fs::path mods_folder = pack.mm_dir / "mod_cua_bo" / pack_id;
  if (std::none_of(pack.mods.begin(), pack.mods.end(), has_fifamod_extension) || !is_dir(mods_folder)) {
    r.status = StepStatus::Skipped;
    r.detail = fmt::format("Không có file *.fifamod trong \"{}\", bỏ qua bước nạp mod.", core::path_text(mods_folder));
    return r;
  }

  if (!dry_run && !is_dir(r.library)) {
    if (auto made = core::create_dirs(r.library); !made) {
      r.status = StepStatus::Warn;
      r.detail = fmt::format("Không tạo được thư mục kho mod \"{}\": {}", library_text, made.error());
      r.warnings.push_back(r.detail);
      return r;
    }
  }

  const fs::path marker = pack.mm_dir / "da_mo_lan_dau.txt";
  const std::string marker_line = fmt::format("{} v2", pack_id);
  const bool first_open = read_pack_code(marker) != marker_line;

  std::map<std::string, std::uintmax_t> expected_mods;
  for (const fs::path& m : pack.mods) {
    auto name = utf8_file_name(m);
    if (!name) continue;
    if (auto size = file_size_or_none(m)) expected_mods[core::ascii_lower(*name)] = *size;
  }

  std::vector<std::string> old_folders;
  if (first_open) {
    std::vector<fs::path> olds = list_old_pack_folders(pack.mm_dir / "mod_cua_bo", pack_id);
    std::sort(olds.begin(), olds.end());
    for (const fs::path& old : olds) {
      if (dry_run) {
        old_folders.push_back(core::path_text(old));
        continue;
      }
      // remove_all deletes links themselves, never what they point to.
      std::error_code ec;
      fs::remove_all(old, ec);
      if (!ec) old_folders.push_back(core::path_text(old));
    }
  }

  std::vector<fs::path> stores = {r.library};
  if (first_open) {
    for (const fs::path& root : drive_roots(machine.drives)) {
      fs::path store = core::join_relative(root, mod_library_folder(pack.game));
      if (is_dir(store) && !core::same_path(store, r.library)) stores.push_back(std::move(store));
    }
  }

  std::string cleaned_stores;
  std::vector<fs::path> removed;
  for (const fs::path& store : stores) {
    if (!is_dir(store)) continue;
    // Only a Mod Manager mods folder is cleaned; any other folder named as the library gets
    // the repair of the pack's own mods at its top level and nothing else.
    const bool cleanable = is_mod_store_folder(store, pack.game, pack.mm_dir);
    const bool cleaning = first_open && cleanable;
    if (cleaning) cleaned_stores += fmt::format(" \"{}\"", core::path_text(store));
    FolderWalk walk;
    if (cleanable) {
      walk = walk_folder(store);
    } else {
      for (const fs::path& f : walk_folder(store).files)
        if (core::same_path(f.parent_path(), store)) walk.files.push_back(f);
    }
    for (const fs::path& file : walk.files) {
      auto name = utf8_file_name(file);
      if (!name) continue;
      const std::string key = core::ascii_lower(*name);
      const auto size = file_size_or_none(file);
      auto expected = expected_mods.find(key);
      const bool known = expected != expected_mods.end();
      if (core::same_path(file.parent_path(), store) && known && size == expected->second) continue;
      const bool remove = cleaning ? is_mod_file_name(*name) : known;
      if (!remove) continue;
      if (dry_run) {
        removed.push_back(file);
        continue;
      }
      auto gone = remove_file_forced(file);
      if (gone && !metadata_readable(file)) {
        removed.push_back(file);
      } else {
        r.warnings.push_back(fmt::format("Không xoá được khỏi kho mod: {}", core::path_text(file)));
      }
    }
    if (cleaning && !dry_run) {
      std::vector<fs::path> folders = walk.folders;
      std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        if (a.native().size() != b.native().size()) return a.native().size() > b.native().size();
        return b < a;
      });
      for (const fs::path& f : folders) {
        std::error_code ec;
        if (fs::is_empty(f, ec) && !ec) fs::remove(f, ec);
      }
    }
  }

  std::set<std::string> removed_keys;
  if (dry_run)
    for (const fs::path& p : removed) removed_keys.insert(core::path_text_key(p));

  std::vector<std::string> loaded;
  bool copied = false;
  for (const fs::path& mod : pack.mods) {
    if (mod.filename().empty()) continue;
    const fs::path dest = r.library / mod.filename();
    const std::string name = core::path_text(mod.filename());
    const bool exists = metadata_readable(dest);
    if (dry_run) {
      if (exists && !removed_keys.contains(core::path_text_key(dest))) continue;
      loaded.push_back(name);
      auto from = core::path_drive(mod), to = core::path_drive(r.library);
      if (from && to && !core::ascii_iequals(*from, *to)) copied = true;
      continue;
    }
    if (exists) continue;
    if (!machine.links.create_hard_link(mod, dest)) {
      std::error_code ec;
      fs::copy_file(mod, dest, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        r.warnings.push_back(fmt::format("Không nạp được mod vào kho: {}", name));
        continue;
      }
      copied = true;
    }
    if (metadata_readable(dest)) {
      loaded.push_back(name);
    } else {
      r.warnings.push_back(fmt::format("Không nạp được mod vào kho: {}", name));
    }
  }

  std::vector<std::string> lines;
  if (dry_run) {
    lines.push_back(fmt::format("Dry-run ({}): kho \"{}\", sẽ xoá {} file, sẽ nạp {} file.",
                                first_open ? "lần đầu" : "lần sau", library_text, removed.size(), loaded.size()));
    if (!old_folders.empty())
      lines.push_back(fmt::format("Thư mục bản cũ sẽ xoá trong mod_cua_bo: {}", join(old_folders, ", ")));
    if (!removed.empty()) {
      std::string line = "File sẽ xoá khỏi kho:";
      for (const fs::path& p : removed) line += "\n  - " + core::path_text(p);
      lines.push_back(std::move(line));
    }
    if (!loaded.empty())
      lines.push_back(
          fmt::format("File mod sẽ nạp ({}): {}", copied ? "chép khác ổ" : "liên kết cứng", join(loaded, ", ")));
  } else {
    if (first_open) {
      if (auto w = core::write_file(marker, marker_line + "\r\n"); !w)
        r.warnings.push_back(fmt::format("Không ghi được da_mo_lan_dau.txt: {}", w.error()));
    }
    append_to_file(pack.mm_dir / "nhat_ky_mo_bo.txt",
                   fmt::format("{} | lan dau: {} | kho \"{}\" | tim theo: {} | da don:{} | xoa {} file, nap {} file\r\n",
                               log_time_stamp(machine.clock), first_open ? "co" : "khong", library_text, source_label,
                               cleaned_stores, removed.size(), loaded.size()));
    if (first_open) {
      lines.push_back(fmt::format("Lần đầu mở bản Mod này: đã dọn kho mod{} (xoá {} file), nạp {} file mod của bản Mod vào \"{}\".",
                                  cleaned_stores, removed.size(), loaded.size(), library_text));
    } else if (!removed.empty() || !loaded.empty()) {
      lines.push_back(fmt::format("Kho mod \"{}\": đã nạp lại {} file mod của bản Mod, thay {} file hỏng.", library_text,
                                  loaded.size(), removed.size()));
    } else {
      lines.push_back(fmt::format("Kho mod \"{}\" đã đủ toàn bộ mod của bản Mod.", library_text));
    }
  }
  if (copied)
    lines.push_back(
        "Bản Mod nằm khác ổ với kho mod nên phải chép mod (tốn gấp đôi dung lượng). Nên giải nén bản Mod vào cùng ổ với "
        "game.");
  r.detail = join(lines, "\n");
  r.status = r.warnings.empty() ? StepStatus::Done : StepStatus::Warn;
  return r;
}

}  // namespace vnk::launch
