// Opening the current pack for play, and the diagnostic report.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "vnk/launch/mods_pipeline.hpp"

namespace vnk::app {

inline constexpr std::string_view kLaunchNoPackText = "Không tìm thấy bản Mod.";
inline constexpr std::string_view kLaunchRunningText = "Bản Mod đang được mở, đợi xong rồi thử lại.";

// The current pack, the Live Editor choice (unless the mode is "no_le"), then the open-pack
// pipeline with `on_step` called for every finished step. The update gate stands before it,
// in the command table.
std::expected<launch::LaunchReport, std::string> launch_game_command(App& app, std::string_view mode, bool dry_run,
                                                                      const launch::StepCallback& on_step);

// Analyses the newest career save of the game's settings folder (`settings_dir`, as the
// launch found it), if any, on the caller's thread, so that its history and Live Editor's
// award layout are current; the answer and any error are dropped.
void refresh_career_after_launch(AppState& state, const Services& services,
                                 const std::filesystem::path& settings_dir);

}  // namespace vnk::app
