// The diagnostic report: one zip archive with info.json, the user's note, the pack's log and
// Mod Manager configuration, and the newest logs of FIFA Mod Manager and Live Editor, every
// text with the user name masked, within 20 MiB.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/launch/error.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// For the sum of the entries and for the finished archive.
inline constexpr std::uint64_t kReportBudget = 20u * 1024 * 1024;
inline constexpr std::size_t kErrorLogTailLines = 40;
inline constexpr std::size_t kModManagerLogCount = 3;
inline constexpr std::string_view kErrorLogHeading = "\r\n\r\n--- Nhật ký lỗi của app ---\r\n";

struct LibraryFile {
  std::string name;  // relative to the library folder, "/" between components
  std::uint64_t size = 0;
  friend bool operator==(const LibraryFile&, const LibraryFile&) = default;
};

// Every file below the folder, in listing order; links to folders are not followed.
std::vector<LibraryFile> list_library_files(const fs::path& folder);

// One file of the archive.
struct ReportEntry {
  std::string name;
  std::string content;
  std::uint64_t log_time = 0;  // logs: last write, whole seconds since 1970 (0 when unknown)
};

struct ReportFile {
  std::string name;
  std::uint64_t size = 0;  // content length before compression
  friend bool operator==(const ReportFile&, const ReportFile&) = default;
};

struct ReportResult {
  fs::path zip_path;
  std::vector<ReportFile> files;
  std::vector<std::string> dropped_logs;
  std::uint64_t total_size = 0;
};

struct ReportContext {
  const platform::Machine& machine;
  // The preflight checks of the pack without a Live Editor folder: [{id, level, message}].
  core::OrderedJson preflight = core::OrderedJson::array();
};

// Gathers the entries and writes the archive at `zip_path`, or, when a file of that name
// exists already, at the first free name with "_2", "_3", ... before the extension. The
// result names the path written.
std::expected<ReportResult, LaunchError> write_report_zip(const PackInfo& pack, std::string_view note,
                                                          const fs::path& zip_path, const ReportContext& context);

// {dropped_logs, files: [{name, size}], total_size, zip_path}.
core::Json report_answer_json(const ReportResult& result);

// The 14 digits of the UTC time, e.g. "20261215190509".
std::string report_time_stamp(const platform::Clock& clock);
// "VNK_bao_loi_<stamp>.zip".
std::string report_zip_name(const platform::Clock& clock);

// The last 40 lines of a log (LF ends a line, a CR before it is dropped) joined by CR LF.
std::string error_log_tail(std::string_view log_bytes);
// The note followed by the heading and the tail of the error log; the note alone when the log
// cannot be read or its tail is blank.
std::string note_with_error_log(std::string note, const fs::path& error_log);

// The last `max_bytes` of a file, starting on a UTF-8 character when cut; the whole file when
// it is shorter.
std::expected<std::string, std::string> read_file_tail(const fs::path& path, std::uint64_t max_bytes);

// A log file of a Logs folder.
struct LogFile {
  std::string name;
  std::uint64_t log_time = 0;
  fs::path path;
};
// Files (links followed) of the folder in listing order.
std::vector<LogFile> list_log_files(const fs::path& folder, const platform::FileTimes& times);
// The three newest by time, equal times by the later name first.
std::vector<LogFile> newest_mod_manager_logs(std::vector<LogFile> logs);
// Those whose day is the latest: a "DD-MM-YYYY" end of the name's stem, else the UTC date of
// the file's time.
std::vector<LogFile> latest_live_editor_logs(const std::vector<LogFile>& logs);

struct LogDay {
  std::int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  auto operator<=>(const LogDay&) const = default;
};
LogDay live_editor_log_day(const LogFile& log);

// Leaves logs out, oldest first, or shortens the last one so that the fixed entries and the
// logs stay within the budget. Answers the names left out. `logs` is ordered oldest first.
std::vector<std::string> apply_report_budget(std::uint64_t fixed_size, std::vector<ReportEntry>& logs);

// The archive's bytes: deflate level 6, every entry dated 1980-01-01 00:00:00, made on Unix
// with mode 0644, UTF-8 names flagged.
std::expected<std::string, LaunchError> build_report_zip(const std::vector<ReportEntry>& entries);

}  // namespace vnk::launch
