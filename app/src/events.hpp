// The three progress events, written by hand in their fixed member order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/shell/shell.hpp"

namespace vnk::app {

// {"id":…,"title":…,"status":…,"detail":…}; status is "done", "skipped", "warn" or "error".
std::string launch_step_payload(std::string_view id, std::string_view title, std::string_view status,
                                std::string_view detail);
// {"done_bytes":…,"total_bytes":…,"current_file":…}
std::string import_progress_payload(std::uint64_t done_bytes, std::uint64_t total_bytes,
                                    std::string_view current_file);
// {"downloaded":…,"total":…|null}
std::string update_progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total);

// Broadcast to every window; a failed delivery is dropped.
void emit_launch_step(shell::Shell& shell, std::string_view id, std::string_view title, std::string_view status,
                      std::string_view detail);
void emit_import_progress(shell::Shell& shell, std::uint64_t done_bytes, std::uint64_t total_bytes,
                          std::string_view current_file);
void emit_update_progress(shell::Shell& shell, std::uint64_t downloaded, std::optional<std::uint64_t> total);

}  // namespace vnk::app
