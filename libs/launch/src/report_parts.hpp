// The pieces of the diagnostic report: the library listing, the archive's entries and their
// budget, the error log's tail and the Mod Manager and Live Editor logs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/launch/error.hpp"
#include "vnk/launch/report.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// For the sum of the entries and for the finished archive.
inline constexpr std::uint64_t kReportBudget = 20u * 1024 * 1024;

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

// The last 40 lines of a log (LF ends a line, a CR before it is dropped) joined by CR LF.
std::string error_log_tail(std::string_view log_bytes);

// The last `max_bytes` of a file, starting on a UTF-8 character when cut; the whole file when
// it is shorter.
std::expected<std::string, std::string> read_file_tail(const fs::path& path, std::uint64_t max_bytes);

// A log file of a Logs folder.
struct LogFile {
  std::string name;
  std::uint64_t log_time = 0;
  fs::path path;
};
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
