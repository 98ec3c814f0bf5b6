// Folding one analysis into a career's history: the analysed season placed among the stored
// ones, the user's players' season totals and one growth point per squad player.
#pragma once

#include <vector>

#include "history/history_file.hpp"
#include "vnk/save/analyze.hpp"

namespace vnk::app {

// Sums of figures read from saves and history files: a sum past the range stays at its bound.
std::int64_t add_saturating(std::int64_t a, std::int64_t b);

// The analysed season as the history keeps it (`final` false).
SeasonSnapshot season_snapshot_of(const save::CareerSummary& career, const std::optional<save::UserTeam>& user_team);

// Changes `history` in place; does nothing without a career summary. A score that is not a
// finite number is kept as 0.0, so that every history written reads back.
void merge_history(StoredHistory& history, const save::CareerAnalysis& analysis,
                   const std::vector<save::UserSquadEntry>& squad);

}  // namespace vnk::app
