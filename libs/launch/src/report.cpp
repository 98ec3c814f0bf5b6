/*
 * Gathers what is needed to look into a problem, such as pack details, a note, and log files, and
 * packs it into a zip kept to a size budget. write_report_zip drives it: it builds the fixed
 * entries and the log entries, decodes and masks the file texts, trims the logs, builds the
 * archive in memory and only then creates the file. Logs are ordered oldest first, and both
 * trimming steps rely on this by removing from the front. Files that cannot be read are left out
 * and do not fail the report.
 */
#include "mods_util.hpp"
#include "report_parts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>

#include <fmt/format.h>
#include <zip.h>

#include "env_queries.hpp"
#include "mask.hpp"
#include "mod_library.hpp"
#include "texts.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/time.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/pe.hpp"
#include "vnk/platform/file_times.hpp"

namespace vnk::launch {

namespace {

constexpr std::size_t kErrorLogTailLines = 40;
constexpr std::size_t kModManagerLogCount = 3;
constexpr std::string_view kErrorLogHeading = "\r\n\r\n--- Nhật ký lỗi của app ---\r\n";

using core::is_file;

// Bytes after the first in a multi-byte UTF-8 character have the top bits 10. Cuts in this code
// use this to move forward to the start of a character.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Walks the tree depth first. `root` stays the same through the recursion so that every name is
// relative to the library folder. A folder that cannot be listed, or fails midway, keeps whatever
// was found so far.
void list_into(const fs::path& root, const fs::path& folder, std::vector<LibraryFile>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code st_ec;
    const fs::file_status own = it->symlink_status(st_ec);
    if (st_ec) continue;
    // symlink_status looks at the entry itself, and links are not descended into, so a link back
    // to a parent folder cannot make the recursion endless.
    if (fs::is_directory(own) && !core::is_link(it->path())) {
      list_into(root, it->path(), out);
      continue;
    }
    // Here links are followed: a link to a regular file is listed under the link's own name.
    if (!fs::is_regular_file(fs::status(it->path(), st_ec)) || st_ec) continue;
    std::string name = core::path_text(it->path().lexically_relative(root));
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code size_ec;
    const auto size = fs::file_size(it->path(), size_ec);
    // A file whose size cannot be read stays in the list with size 0, since its name is still
    // useful.
    out.push_back({std::move(name), size_ec ? 0 : static_cast<std::uint64_t>(size)});
  }
}

// Whole seconds since 1970 of a FILETIME; 0 before 1970.
std::uint64_t unix_seconds(std::optional<std::uint64_t> file_time) {
  if (!file_time || *file_time < platform::kUnixEpochFileTime) return 0;
  // A FILETIME counts steps of 100 nanoseconds, 10000000 to the second. The test above keeps the
  // unsigned subtraction from wrapping.
  return (*file_time - platform::kUnixEpochFileTime) / 10000000;
}

// Digits with an optional leading sign ("+" only when unsigned), as the standard number
// reading takes them.
template <typename T>
std::optional<T> read_number(std::string_view text, bool is_signed) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (is_signed && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars accepts a minus sign itself for signed types, so without this check "--5" would
  // lose one sign here, parse as -5 and come out as 5.
  if (text.empty() || !std::all_of(text.begin(), text.end(), core::is_ascii_digit)) return std::nullopt;
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for T is refused here rather than cut down.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return negative ? static_cast<T>(-value) : value;
}

core::OrderedJson json_text_or_null(const std::optional<std::string>& s) {
  return s ? core::OrderedJson(*s) : core::OrderedJson(nullptr);
}

core::OrderedJson version_json(const PeVersion& v) {
  return core::OrderedJson{{"file_version", v.file_version},
                           {"product_version", v.product_version},
                           {"string_file_version", json_text_or_null(v.string_file_version)},
                           {"string_product_version", json_text_or_null(v.string_product_version)}};
}

std::string info_json(const PackInfo& pack, const ReportContext& context) {
  const platform::Machine& m = context.machine;
  // Values stay null when nothing is found. The folder and the version are set separately, so a
  // game whose version cannot be read still shows its folder.
  core::OrderedJson game_dir = nullptr, game_version = nullptr;
  if (auto game = find_game_dir(pack.game, m.registry)) {
    game_dir = core::path_text(game->dir);
    if (auto v = read_pe_version(game->exe)) game_version = version_json(*v);
  }
  core::OrderedJson library_path = nullptr, library_source = nullptr;
  core::OrderedJson library_mods = core::OrderedJson::array();
  if (auto library = find_mod_library(pack, m)) {
    library_path = core::path_text(library->path);
    library_source = std::string(report_label(library->source));
    std::error_code ec;
    // The library path is reported even when its folder does not exist; the file list is then an
    // empty array.
    if (fs::is_directory(library->path, ec)) {
      auto files = list_library_files(library->path);
      // Directory listings come in no fixed order; sorting by name makes two reports comparable.
      std::sort(files.begin(), files.end(), [](const LibraryFile& a, const LibraryFile& b) { return a.name < b.name; });
      for (const LibraryFile& f : files) library_mods.push_back(core::OrderedJson{{"name", f.name}, {"size", f.size}});
    }
  }
  core::OrderedJson info = core::OrderedJson::object();
  info["name"] = pack.name;
  info["pack_id"] = json_text_or_null(pack.pack_id);
  info["game"] = std::string(core::edition_code(pack.game));
  info["game_tu"] = json_text_or_null(pack.game_tu);
  info["game_dir"] = std::move(game_dir);
  info["game_version"] = std::move(game_version);
  info["preflight"] = context.preflight;
  info["mod_library_path"] = std::move(library_path);
  info["mod_library_source"] = std::move(library_source);
  info["library_mods"] = std::move(library_mods);
  info["windows_version"] = json_text_or_null(query_windows_version(m.os_version));
  info["collected_at"] = core::utc_time_text(m.clock.now());
  return core::json_pretty(info);
}

// Bytes that other programs wrote, as text: invalid sequences replaced by U+FFFD.
std::string decoded_text(std::string bytes) {
  if (core::is_valid_utf8(bytes)) return bytes;
  return core::utf8_lossy(bytes);
}

// A text file of the pack for the archive: its last budget's worth, decoded and masked.
std::optional<ReportEntry> pack_text_entry(const fs::path& file, std::string name, const std::optional<std::string>& user) {
  if (!is_file(file)) return std::nullopt;
  auto bytes = read_file_tail(file, kReportBudget);
  if (!bytes) return std::nullopt;
  // Decoding comes before masking so that the mask works on valid UTF-8. The time 0 is a filler,
  // as these entries are not sorted by time.
  return ReportEntry{std::move(name), mask_user_names(decoded_text(std::move(*bytes)), user), 0};
}

void add_log_entries(const std::vector<LogFile>& logs, std::string_view prefix, const std::optional<std::string>& user,
                     std::vector<ReportEntry>& out) {
  for (const LogFile& log : logs) {
    auto bytes = read_file_tail(log.path, kReportBudget);
    // An unreadable log is passed over here and does not show up among the dropped logs, which
    // name only those removed for size.
    if (!bytes) continue;
    out.push_back({fmt::format("{}{}", prefix, log.name), mask_user_names(decoded_text(std::move(*bytes)), user), log.log_time});
  }
}

std::uint64_t entries_size(const std::vector<ReportEntry>& entries) {
  std::uint64_t n = 0;
  for (const ReportEntry& e : entries) n += e.content.size();
  return n;
}

// The text returned by zip_error_strerror belongs to the error object, so it is copied into a
// string before that object is released.
std::string zip_error_text(zip_error_t* error) { return zip_error_strerror(error); }

// The bytes of an in-memory zip source, which must be closed.
std::expected<std::string, std::string> source_bytes(zip_source_t* src) {
  if (zip_source_open(src) < 0) return std::unexpected(zip_error_text(zip_source_error(src)));
  std::string out;
  char buf[65536];
  for (;;) {
    zip_int64_t n = zip_source_read(src, buf, sizeof buf);
    if (n < 0) {
      // The message is copied before the source is closed, while the error it belongs to is still
      // current.
      std::string e = zip_error_text(zip_source_error(src));
      zip_source_close(src);
      return std::unexpected(e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  zip_source_close(src);
  return out;
}

// Creates the file only when no file of that name exists; the first free name among
// "<stem>.zip", "<stem>_2.zip", ... is used.
std::expected<fs::path, std::string> write_new_file(const fs::path& path, std::string_view bytes) {
  // For "report.zip" the names tried are report.zip, report_2.zip, report_3.zip and so on up to
  // report_9999.zip; after that the call fails with EEXIST.
  for (unsigned n = 1; n < 10000; ++n) {
    fs::path candidate = path;
    if (n > 1)
      candidate.replace_filename(core::path_from_utf8(
          fmt::format("{}_{}{}", core::path_text(path.stem()), n, core::path_text(path.extension()))));
    // O_EXCL makes the check for an existing file and the creation one step, so a file that
    // appears in between is not overwritten.
    int fd = core::open_fd(candidate, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(core::os_error_text(errno));
    }
    std::string_view rest = bytes;
    int err = 0;
    while (!rest.empty()) {
      // write may take only part of the data, so the loop goes on with the rest until nothing is
      // left.
      ssize_t w = ::write(fd, rest.data(), rest.size());
      if (w < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(w));
    }
    // A failed close can mean that data did not reach the file, so it counts as a write error, but
    // it does not replace an earlier one.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      std::error_code ec;
      // The file was created by this call, so removing it leaves no half-written archive behind
      // and touches no older file.
      fs::remove(candidate, ec);
      return std::unexpected(core::os_error_text(err));
    }
    return candidate;
  }
  return std::unexpected(core::os_error_text(EEXIST));
}

}  // namespace

std::vector<LibraryFile> list_library_files(const fs::path& folder) {
  std::vector<LibraryFile> out;
  list_into(folder, folder, out);
  return out;
}

namespace {

// The 14 digits of the UTC time, e.g. "20261215190509".
std::string report_time_stamp(const platform::Clock& clock) {
  std::string digits;
  for (char c : core::utc_time_text(clock.now()))
    if (core::is_ascii_digit(c) && digits.size() < 14) digits.push_back(c);
  return digits;
}

}  // namespace

std::string report_zip_name(const platform::Clock& clock) {
  return fmt::format("VNK_bao_loi_{}.zip", report_time_stamp(clock));
}

std::string error_log_tail(std::string_view log_bytes) {
  // The lines collected below are views into this string, so it has to live until the output has
  // been joined.
  const std::string text = decoded_text(std::string(log_bytes));
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  // A final line break adds no empty line: "a\nb\n" gives the two lines "a" and "b".
  while (!rest.empty()) {
    auto lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    // The carriage return is dropped only as part of a line break; a last line without a line feed
    // keeps its own.
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  // With 100 lines the output starts at index 60 and holds the last 40; with 40 or fewer it starts
  // at 0.
  const std::size_t first = lines.size() > kErrorLogTailLines ? lines.size() - kErrorLogTailLines : 0;
  std::string out;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) out += "\r\n";
    out += lines[i];
  }
  return out;
}

std::string note_with_error_log(std::string note, const fs::path& error_log) {
  auto bytes = read_file_tail(error_log, kReportBudget);
  if (!bytes) return note;
  const std::string tail = error_log_tail(*bytes);
  // A log holding only blanks adds nothing, not even the heading, so the note comes back unchanged
  // just as it does when the log cannot be read.
  if (core::trim(tail).empty()) return note;
  note += kErrorLogHeading;
  note += tail;
  return note;
}

std::expected<std::string, std::string> read_file_tail(const fs::path& path, std::uint64_t max_bytes) {
  auto opened = core::open_regular_file(path);
  if (!opened) return std::unexpected(core::os_error_text(opened.error()));
  const int fd = opened->release();
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // errno is saved first because close may overwrite it. The descriptor was released from its
    // owner above, so this path has to close it by hand.
    const int e = errno;
    ::close(fd);
    return std::unexpected(core::os_error_text(e));
  }
  const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  const bool cut = size > max_bytes;
  // Skips to the last max_bytes bytes: with a size of 100 and a limit of 30, reading starts at 70.
  if (cut && ::lseek(fd, static_cast<off_t>(size - max_bytes), SEEK_SET) < 0) {
    const int e = errno;
    ::close(fd);
    return std::unexpected(core::os_error_text(e));
  }
  std::string out;
  char buf[65536];
  auto read = detail::read_blocks(fd, buf, max_bytes, [&out](const char* data, std::size_t n) { out.append(data, n); });
  if (!read) return std::unexpected(read.error());
  // The cut can fall inside a character. A UTF-8 character has at most 3 bytes after its first, so
  // no more than 3 are removed, even from data that is not UTF-8.
  if (cut) {
    std::size_t skip = 0;
    while (skip < out.size() && skip < 3 && is_utf8_continuation(out[skip])) ++skip;
    out.erase(0, skip);
  }
  return out;
}

namespace {

// Files (links followed) of the folder in listing order.
std::vector<LogFile> list_log_files(const fs::path& folder, const platform::FileTimes& times) {
  std::vector<LogFile> out;
  std::error_code ec;
  // Looks at this one folder only, without its subfolders. A folder that does not exist sets `ec`
  // and gives an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code st_ec;
    if (!fs::is_regular_file(it->path(), st_ec) || st_ec) continue;
    // A file whose time is unknown gets 0, so it ranks as the oldest.
    out.push_back({core::path_text(it->path().filename()), unix_seconds(times.last_write_time(it->path())), it->path()});
  }
  return out;
}

}  // namespace

std::vector<LogFile> newest_mod_manager_logs(std::vector<LogFile> logs) {
  // Newest first, with equal times settled by the later name, so the same files are chosen
  // whatever order the folder was listed in.
  std::sort(logs.begin(), logs.end(), [](const LogFile& a, const LogFile& b) {
    if (a.log_time != b.log_time) return a.log_time > b.log_time;
    return a.name > b.name;
  });
  if (logs.size() > kModManagerLogCount) logs.resize(kModManagerLogCount);
  return logs;
}

// Takes the day from the file name when it ends in day-month-year, otherwise from the file's time.
// For "log_05-12-2026.txt" the last ten characters of the stem are "05-12-2026", which gives 5
// December 2026.
LogDay live_editor_log_day(const LogFile& log) {
  std::string_view stem = log.name;
  if (auto dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  if (stem.size() >= 10) {
    const std::string_view d = stem.substr(stem.size() - 10);
    if (!is_utf8_continuation(d[0]) && d[2] == '-' && d[5] == '-') {
      auto day = read_number<unsigned>(d.substr(0, 2), false);
      auto month = read_number<unsigned>(d.substr(3, 2), false);
      auto year = read_number<std::int64_t>(d.substr(6, 4), true);
      // The day is checked against 31 and not against the length of the month, which is enough
      // because the result is only compared with other days.
      if (day && month && year && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31 && *year >= 2000 &&
          *year <= 2100)
        return {*year, *month, *day};
    }
  }
  LogDay out;
  // 86400 seconds make a day, so this is the UTC day of the file time; an unknown time of 0
  // becomes 1 January 1970.
  core::civil_from_days(static_cast<std::int64_t>(log.log_time / 86400), out.year, out.month, out.day);
  return out;
}

// Keeps every log of the most recent day, in the order given. days[i] belongs to logs[i], so the
// two lists must stay in step.
std::vector<LogFile> latest_live_editor_logs(const std::vector<LogFile>& logs) {
  std::vector<LogDay> days;
  for (const LogFile& l : logs) days.push_back(live_editor_log_day(l));
  // max_element of an empty range returns the end, which must not be dereferenced.
  if (days.empty()) return {};
  const LogDay latest = *std::max_element(days.begin(), days.end());
  std::vector<LogFile> out;
  for (std::size_t i = 0; i < logs.size(); ++i)
    if (days[i] == latest) out.push_back(logs[i]);
  return out;
}

// Expects the logs oldest first. With a budget of 1000, fixed entries of 300 and logs of 500 and
// 400, the total of 1200 is too much; the first log is dropped and 700 fits. Sizes here are those
// before compression.
std::vector<std::string> apply_report_budget(std::uint64_t fixed_size, std::vector<ReportEntry>& logs) {
  std::vector<std::string> dropped;
  std::uint64_t logs_size = entries_size(logs);
  while (fixed_size + logs_size > kReportBudget) {
    if (logs.empty()) break;
    // The last remaining log is shortened instead of dropped, provided the fixed entries leave any
    // room. If they fill the budget alone, all logs go and the loop ends on the empty list.
    if (logs.size() == 1 && fixed_size < kReportBudget) {
      std::string& content = logs.front().content;
      // Keeps the newest part. With 700 bytes of room and a log of 900, the first 200 go. The loop
      // condition guarantees that the log is larger than the room, so the subtraction cannot wrap.
      std::size_t cut = content.size() - static_cast<std::size_t>(kReportBudget - fixed_size);
      while (cut < content.size() && is_utf8_continuation(content[cut])) ++cut;
      content.erase(0, cut);
      break;
    }
    logs_size -= logs.front().content.size();
    dropped.push_back(logs.front().name);
    logs.erase(logs.begin());
  }
  return dropped;
}

// Builds the archive wholly in memory, so its packed size is known before any file is created.
std::expected<std::string, LaunchError> build_report_zip(const std::vector<ReportEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!src) {
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return std::unexpected(LaunchError::text(texts::zip_close_failed(text)));
  }
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  if (!za) {
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    // When opening fails the archive has not taken over the source, so it is still released here.
    zip_source_free(src);
    return std::unexpected(LaunchError::text(texts::zip_close_failed(text)));
  }
  // The archive owns one reference; this one keeps the bytes after zip_close.
  zip_source_keep(src);
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(src, zip_source_free);
  zip_error_fini(&error);
  // A DOS date packs years since 1980, month and day, so this is 1 January 1980. With a fixed date
  // the time of building leaves no trace in the entries.
  constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;
  // The upper 16 bits carry the Unix mode, here a regular file that its owner can write and others
  // can only read.
  constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;
  for (const ReportEntry& e : entries) {
    // The content is not copied: the strings in `entries` have to stay unchanged until zip_close
    // has read them.
    zip_source_t* data = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    if (!data) {
      LaunchError err = LaunchError::io(texts::zip_write_failed(e.name), zip_error_text(zip_get_error(za)));
      zip_discard(za);
      return std::unexpected(std::move(err));
    }
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // The archive takes over the source only when adding succeeds, so after a failure it must be
      // freed here.
      zip_source_free(data);
      LaunchError err = LaunchError::text(texts::zip_entry_failed(e.name, zip_error_text(zip_get_error(za))));
      zip_discard(za);
      return std::unexpected(std::move(err));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 6) < 0 || zip_file_set_dostime(za, i, 0, kDosDate1980, 0) < 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, kRegularFile0644) < 0) {
      LaunchError err = LaunchError::text(texts::zip_entry_failed(e.name, zip_error_text(zip_get_error(za))));
      zip_discard(za);
      return std::unexpected(std::move(err));
    }
  }
  // The contents are read and compressed at this point. A failed close leaves the archive open, so
  // it is discarded to release it.
  if (zip_close(za) < 0) {
    LaunchError err = LaunchError::text(texts::zip_close_failed(zip_error_text(zip_get_error(za))));
    zip_discard(za);
    return std::unexpected(std::move(err));
  }
  auto bytes = source_bytes(src);
  if (!bytes) return std::unexpected(LaunchError::text(texts::zip_close_failed(bytes.error())));
  return std::move(*bytes);
}

std::expected<ReportResult, LaunchError> write_report_zip(const PackInfo& pack, std::string_view note,
                                                          const fs::path& zip_path, const ReportContext& context) {
  const platform::Machine& m = context.machine;
  const std::optional<std::string> user = user_name(m.environment);

  std::vector<ReportEntry> fixed;
  fixed.push_back({"info.json", mask_user_names(info_json(pack, context), user), 0});
  fixed.push_back({"ghi_chu.txt", mask_user_names(note, user), 0});
  // The two pack files are optional: a missing or unreadable one simply gives no entry.
  if (auto e = pack_text_entry(pack.mm_dir / "nhat_ky_mo_bo.txt", "nhat_ky_mo_bo.txt", user)) fixed.push_back(std::move(*e));
  const std::string config_name(mod_manager_config_name(pack.game));
  if (auto e = pack_text_entry(pack.mm_dir / core::path_from_utf8(config_name), config_name, user)) fixed.push_back(std::move(*e));

  std::vector<ReportEntry> logs;
  add_log_entries(newest_mod_manager_logs(list_log_files(pack.mm_dir / "Logs", m.file_times)), "mm/Logs/", user, logs);
  add_log_entries(latest_live_editor_logs(list_log_files(pack.le_dir / "Logs", m.file_times)), "le/Logs/", user, logs);
  // Logs from both folders are merged oldest first, because apply_report_budget and the loop below
  // both give up entries from the front. Equal times are ordered by name.
  std::stable_sort(logs.begin(), logs.end(), [](const ReportEntry& a, const ReportEntry& b) {
    if (a.log_time != b.log_time) return a.log_time < b.log_time;
    return a.name < b.name;
  });

  ReportResult result;
  result.dropped_logs = apply_report_budget(entries_size(fixed), logs);
  std::string archive;
  // Fitting by content size does not guarantee the packed size, since the zip adds headers and
  // some data hardly shrinks. Each round drops the oldest log and builds again; once no logs are
  // left, the archive is accepted at whatever size it has.
  for (;;) {
    std::vector<ReportEntry> entries = fixed;
    entries.insert(entries.end(), logs.begin(), logs.end());
    auto built = build_report_zip(entries);
    if (!built) return std::unexpected(built.error());
    archive = std::move(*built);
    if (archive.size() <= kReportBudget || logs.empty()) {
      // These sizes are those of the uncompressed contents, while total_size below is that of the
      // finished archive.
      for (const ReportEntry& e : entries) result.files.push_back({e.name, e.content.size()});
      break;
    }
    result.dropped_logs.push_back(logs.front().name);
    logs.erase(logs.begin());
  }

  const fs::path folder = zip_path.parent_path();
  // A bare file name has an empty parent path, and then there is no folder to create.
  if (!folder.empty()) {
    if (auto made = core::create_dirs(folder); !made)
      return std::unexpected(LaunchError::io(texts::report_folder_not_created(core::path_text(folder)), made.error()));
  }
  auto written = write_new_file(zip_path, archive);
  if (!written)
    return std::unexpected(LaunchError::io(texts::report_not_written(core::path_text(zip_path)), written.error()));
  // This can differ from the requested path, because write_new_file adds a number when the name is
  // taken.
  result.zip_path = std::move(*written);
  result.total_size = archive.size();
  return result;
}

core::Json report_answer_json(const ReportResult& result) {
  core::Json files = core::Json::array();
  for (const ReportFile& f : result.files) files.push_back({{"name", f.name}, {"size", f.size}});
  return core::Json{{"dropped_logs", result.dropped_logs},
                    {"files", std::move(files)},
                    {"total_size", result.total_size},
                    {"zip_path", core::path_text(result.zip_path)}};
}

}  // namespace vnk::launch
