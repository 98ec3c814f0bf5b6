/*
 * Builds the JSON payloads of the progress events and broadcasts them through the shell. The
 * import and update payloads are assembled as text so that their members keep a fixed order, with
 * the two member helpers writing one key and value each and the callers adding braces and commas.
 */
#include "program/events.hpp"

#include "vnk/core/json.hpp"

namespace vnk::app {
namespace {

void member(std::string& out, std::string_view key, std::string_view text) {
  core::append_json_string(out, key);
  out.push_back(':');
  core::append_json_string(out, text);
}

// Numbers are written without quotes: key "downloaded" with 5 gives "downloaded":5.
void member(std::string& out, std::string_view key, std::uint64_t value) {
  core::append_json_string(out, key);
  out.push_back(':');
  out += std::to_string(value);
}

}  // namespace

// With 5, 10 and "a.txt" the result is {"done_bytes":5,"total_bytes":10,"current_file":"a.txt"}.
// The file name is escaped by member, so quotes or backslashes in it cannot break the JSON.
std::string import_progress_payload(std::uint64_t done_bytes, std::uint64_t total_bytes,
                                    std::string_view current_file) {
  std::string out;
  out.reserve(128);
  out.push_back('{');
  member(out, "done_bytes", done_bytes);
  out.push_back(',');
  member(out, "total_bytes", total_bytes);
  out.push_back(',');
  member(out, "current_file", current_file);
  out.push_back('}');
  return out;
}

std::string update_progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  std::string out = "{";
  member(out, "downloaded", downloaded);
  out += ",\"total\":";
  // An unknown total is written as null, while a known total of zero is written as 0.
  out += total ? std::to_string(*total) : "null";
  out.push_back('}');
  return out;
}

void emit_launch_step(shell::Shell& shell, const launch::LaunchStep& step) {
  (void)shell.emit("launch-step", core::json_compact(launch::launch_step_json(step)));
}

void emit_import_progress(shell::Shell& shell, std::uint64_t done_bytes, std::uint64_t total_bytes,
                          std::string_view current_file) {
  (void)shell.emit("import-progress", import_progress_payload(done_bytes, total_bytes, current_file));
}

void emit_update_progress(shell::Shell& shell, std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  (void)shell.emit("update-progress", update_progress_payload(downloaded, total));
}

}  // namespace vnk::app
