// The data of the in-game panel: the user's league table, the league's scorers and assist
// providers, the award races and the user's squad, cut and shaped from the analysis of the
// newest Career save (with the running game's live data in FC 27).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/analysis_types.hpp"
#include "vnk/save/career.hpp"

namespace vnk::app {

inline constexpr std::string_view kNoCareerSaveText = "Chưa có save Career.";
// Followed by the save reader's error text.
inline constexpr std::string_view kOverlaySaveUnreadablePrefix = "Không đọc được save: ";
inline constexpr std::string_view kNoCareerDataText = "Save này chưa có số liệu Career.";

// {app, is_user, name, team, value} of one statistics row.
core::Json overlay_value_row(const save::PlayerStatRow& row, std::int64_t value);
// The award rows of the first `limit` rows of a ranking; `is_user` when a row's club is
// `user_teamid`.
core::Json overlay_award_row(std::int64_t user_teamid, const std::vector<save::AwardRankingRow>& list,
                             std::size_t limit);
// The eleven members of the panel's data, from an analysis that has a career summary.
core::Json overlay_data_json(const save::CareerSummary& career, const std::optional<save::UserTeam>& user_team);

// Reads and analyses the newest Career save of the game's settings folder: the panel's data,
// or one of the three texts above. Changes nothing but the live reader's link.
std::expected<core::Json, std::string> build_overlay_data(AppState& state, const Services& services);

}  // namespace vnk::app
