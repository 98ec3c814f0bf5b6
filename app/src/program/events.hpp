// The three progress events in their fixed member order: the launch step as the launch
// library writes it, the import's and the update's written by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/launch/mods_pipeline.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

// {"done_bytes":…,"total_bytes":…,"current_file":…}
std::string import_progress_payload(std::uint64_t done_bytes, std::uint64_t total_bytes,
                                    std::string_view current_file);
// {"downloaded":…,"total":…|null}
std::string update_progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total);

// Broadcast to every window; a failed delivery is dropped.
// The launch step's payload is {"id":…,"title":…,"status":…,"detail":…}.
void emit_launch_step(shell::Shell& shell, const launch::LaunchStep& step);
void emit_import_progress(shell::Shell& shell, std::uint64_t done_bytes, std::uint64_t total_bytes,
                          std::string_view current_file);
void emit_update_progress(shell::Shell& shell, std::uint64_t downloaded, std::optional<std::uint64_t> total);

}  // namespace vnk::app
