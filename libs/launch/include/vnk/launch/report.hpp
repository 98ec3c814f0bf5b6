// The diagnostic report: one zip archive with info.json, the user's note, the pack's log and
// Mod Manager configuration, and the newest logs of FIFA Mod Manager and Live Editor, every
// text with the user name masked, within 20 MiB.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/launch/error.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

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

// "VNK_bao_loi_<the 14 digits of the UTC time>.zip", e.g. "VNK_bao_loi_20261215190509.zip".
std::string report_zip_name(const platform::Clock& clock);

// The note followed by the heading and the tail of the error log; the note alone when the log
// cannot be read or its tail is blank.
std::string note_with_error_log(std::string note, const fs::path& error_log);

}  // namespace vnk::launch
