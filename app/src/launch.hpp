// Opening the current pack for play, and the diagnostic report.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app.hpp"
#include "app_state.hpp"
#include "vnk/launch/mods.hpp"

namespace vnk::app {

inline constexpr std::string_view kLaunchNoPackText = "Không tìm thấy bản Mod.";
inline constexpr std::string_view kLaunchRunningText = "Bản Mod đang được mở, đợi xong rồi thử lại.";

// The update gate, the current pack, the Live Editor choice (unless the mode is "no_le"),
// then the open-pack pipeline with `on_step` called for every finished step.
std::expected<launch::LaunchReport, std::string> launch_game_command(App& app, std::string_view mode, bool dry_run,
                                                                      const launch::StepCallback& on_step);

// Brings the history of the newest career save up to date, on the caller's thread.
void refresh_career_after_launch(const std::filesystem::path& settings_dir);

}  // namespace vnk::app
