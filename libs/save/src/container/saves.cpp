/*
 * Finds saves in a folder by name prefix and write time, and compares paths as text.
 * collect_save_list filters the folder's entries, reads the start of each remaining file for its
 * title and sorts the result, which list_saves turns into JSON. latest_entry instead keeps one
 * file, the newest that passes a name test, for career saves and for squads. No state is kept
 * between calls, and a folder that cannot be opened gives an empty or missing result, not an
 * error.
 */
#include "vnk/save/saves.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "container/container.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/file_stamp.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/time.hpp"
#include "t3db/bytes.hpp"
#include "season/orders.hpp"

namespace vnk::save {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTitleProbe = 128;

bool starts_with_any(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes) {
    if (name.starts_with(p)) return true;
  }
  return false;
}

// The title of a save from at most its first 128 bytes, read once; none when the file cannot
// be opened.
std::optional<std::string> probe_title(const fs::path& path) {
  auto fd = core::open_regular_file(path);
  if (!fd) return std::nullopt;
  std::uint8_t buf[kTitleProbe];
  std::size_t n = 0;
  while (n < sizeof buf) {
    // A read may return fewer bytes than asked, so each one continues at offset n. After 50 of 128
    // bytes, the next asks for 78 at offset 50.
    const long long got = core::read_fd_at(fd->get(), buf + n, sizeof buf - n, n);
    if (got < 0 && errno == EINTR) continue;
    // The end of the file and a read error both stop here, and the bytes read so far are still
    // used.
    if (got <= 0) break;
    n += static_cast<std::size_t>(got);
  }
  const ByteView head(buf, n);
  // The length test comes first because first(8) needs 8 bytes. The empty title differs from none:
  // collect_save_list keeps such a file and drops one that gives none.
  if (n < 8 || as_text(head.first(8)) != "FBCHUNKS") return std::string();
  return read_save_title(head);
}

// The regular file of `folder` whose name passes `test` with the latest write time; of equal
// times the greater name (bytewise), so the choice never depends on the listing's order.
// Entries the listing cannot read are passed over.
template <class Test>
std::optional<NewestSave> latest_entry(const fs::path& folder, Test test) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best_name;
  NewestSave best;
  const auto time_of = [](const core::FileStamp& s) { return std::pair{s.mtime_secs, s.mtime_nanos}; };
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    std::string name = core::path_text(e.path().filename());
    if (!test(name)) continue;
    std::error_code sec;
    // symlink_status looks at the link itself, so a link to a save does not count as a regular
    // file.
    if (e.symlink_status(sec).type() != fs::file_type::regular || sec) continue;
    const core::FileStamp stamp = core::file_stamp(e.path());
    if (!stamp.present) continue;
    const auto t = time_of(stamp), best_t = time_of(best.stamp);
    // The first match is taken whatever its time, since best.stamp holds no real file yet. At
    // equal times "CmMgrC2" beats "CmMgrC10", because '2' is greater than '1' as a byte.
    if (!best_name || t > best_t || (t == best_t && name > *best_name)) {
      best = {folder / e.path().filename(), stamp};
      best_name = std::move(name);
    }
  }
  if (!best_name) return std::nullopt;
  return best;
}

// A path cut into names for comparing. The names are views into the text given to path_parts,
// which must outlive them.
struct PathParts {
  bool rooted = false;
  std::vector<std::string_view> names;
  bool operator==(const PathParts&) const = default;
};

// Both slashes separate, and empty names and "." are dropped, so "/a//b/./c" and "\a\b\c" both
// give rooted with a, b, c. ".." stays as a name, and letter case counts.
PathParts path_parts(std::string_view text) {
  PathParts parts;
  parts.rooted = !text.empty() && (text.front() == '/' || text.front() == '\\');
  std::size_t start = 0;
  // Runs one step past the last character so that the end of the text closes the last name as a
  // separator would.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      const std::string_view name = text.substr(start, i - start);
      if (!name.empty() && name != ".") parts.names.push_back(name);
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool is_career_save_name(std::string_view name) { return starts_with_any(name, {"CmMgrC", "CmPlyrC"}); }
bool is_manager_career_save_name(std::string_view name) { return name.starts_with("CmMgrC"); }
bool is_squads_name(std::string_view name) { return name.starts_with("Squads"); }
// Wider than is_career_save_name: names with "CmMgrL" or "CmPlyrL" are listed but never chosen as
// the newest career save.
bool is_listed_save_name(std::string_view name) {
  return starts_with_any(name, {"CmMgrC", "CmMgrL", "CmPlyrC", "CmPlyrL"});
}

std::vector<SaveListEntry> collect_save_list(const fs::path& settings_dir) {
  std::vector<SaveListEntry> out;
  std::error_code ec;
  fs::directory_iterator it(settings_dir, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    const fs::path name = e.path().filename();
    std::string name_text = core::path_text(name);
    if (!is_listed_save_name(name_text)) continue;
    // Only regular files: folders, links and special files are passed over.
    std::error_code sec;
    if (e.symlink_status(sec).type() != fs::file_type::regular || sec) continue;
    const core::FileStamp stamp = core::file_stamp(e.path());
    if (!stamp.present) continue;
    const fs::path full = settings_dir / name;
    auto title = probe_title(full);
    if (!title) continue;
    SaveListEntry entry;
    entry.path = core::path_text(full);
    entry.file_name = std::move(name_text);
    entry.title = std::move(*title);
    entry.size = stamp.size;
    entry.modified_ms = stamp.mtime_ms();
    // Made from modified_ms, so the text and the number give the same moment.
    entry.modified = core::utc_time_text_from_unix_ms(static_cast<std::int64_t>(entry.modified_ms));
    out.push_back(std::move(entry));
  }
  sort_save_list(out);
  return out;
}

core::Json save_list_entry_json(const SaveListEntry& entry) {
  core::Json j = core::Json::object();
  j["path"] = entry.path;
  j["file_name"] = entry.file_name;
  j["title"] = entry.title;
  j["size"] = entry.size;
  j["modified"] = entry.modified;
  j["modified_ms"] = entry.modified_ms;
  return j;
}

core::Json list_saves(const fs::path& settings_dir) {
  core::Json out = core::Json::array();
  for (const SaveListEntry& e : collect_save_list(settings_dir)) out.push_back(save_list_entry_json(e));
  return out;
}

std::optional<NewestSave> newest_career_save_entry(const fs::path& folder) {
  return latest_entry(folder, is_career_save_name);
}
std::optional<fs::path> newest_career_save(const fs::path& folder) {
  auto newest = newest_career_save_entry(folder);
  if (!newest) return std::nullopt;
  return std::move(newest->path);
}

// False when the folder has no career save. Comparing by components lets the two paths differ in
// slashes or doubled separators.
bool is_newest_career_save(const fs::path& folder, const fs::path& path) {
  const auto newest = newest_career_save(folder);
  return newest && same_path_components(core::path_text(*newest), core::path_text(path));
}

// The given files keep their order, and at most one is added at the end: the newest squads file of
// the settings folder.
std::vector<fs::path> list_squad_files(std::vector<fs::path> pack_squads, const fs::path& settings_dir) {
  if (auto squads = latest_entry(settings_dir, is_squads_name)) pack_squads.push_back(std::move(squads->path));
  return pack_squads;
}

bool same_path_components(std::string_view a, std::string_view b) { return path_parts(a) == path_parts(b); }

// Drops the last name and compares the rest: "a/b/x" is in "a/b/", but "a/b/c/x" is not. A path
// ending in ".." is refused, as that names a folder.
bool is_directly_in_folder(std::string_view path, std::string_view folder) {
  PathParts file = path_parts(path);
  if (file.names.empty() || file.names.back() == "..") return false;
  file.names.pop_back();
  return file == path_parts(folder);
}

}  // namespace vnk::save
