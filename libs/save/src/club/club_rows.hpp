// The club view's small helpers and row builders: competition families, the rows of the
// fitness, wage, missed-match, key-player and prize lists, the wage bill, and the readers of
// the two embedded comma-separated tables (objectives, league prizes).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "club/club_context.hpp"
#include "club/club_orders.hpp"

namespace vnk::save {

// Decimal text, "-" before a negative value.
std::string int_to_text(std::int64_t n);
// Every node other than `id` whose competition is `id`, in tree order.
std::vector<std::int64_t> stages_of_competition(const CompetitionTree& tree, std::int64_t id);
// `id` and its stages.
std::unordered_set<std::int64_t> competition_family(const CompetitionTree& tree, std::int64_t id);
// The smallest id of a level-3 node named exactly `text`.
std::optional<std::int64_t> min_key_with_text(const CompetitionTree& tree, std::string_view text);

using FitnessMap = std::unordered_map<std::int64_t, std::uint8_t>;
using PlayerSet = std::unordered_set<std::int64_t>;

std::optional<FitnessRow> fitness_row(const SquadIndex& squad, const FitnessMap& fitness, const PlayerSet& out,
                                      std::int64_t playerid);
std::vector<FitnessRow> collect_fitness_rows(const SquadIndex& squad, const FitnessMap& fitness, const PlayerSet& out,
                                             const std::vector<std::int64_t>& ids);
// None outside the index or without a positive wage.
std::optional<WageRow> wage_row(const SquadIndex& squad, std::int64_t playerid);
std::vector<WageRow> collect_wage_rows(const SquadIndex& squad, const std::vector<std::int64_t>& ids);
// The weekly wages of the ids found in the index, summed with wrapping.
std::int64_t wage_bill(const SquadIndex& squad, const std::vector<std::int64_t>& ids);
// One row per match dated before `before` (YYYYMMDD), in list order.
std::vector<MissedMatchRow> collect_missed_match_rows(const MatchRefs& matches, std::uint32_t before,
                                                      std::int64_t teamid, const TeamNames& teams,
                                                      const CompetitionLookup& comps);
// Appends the row of a player of the index; a player outside it gives none.
void push_key_player_row(std::vector<KeyPlayerRow>& rows, const SquadIndex& squad, std::int64_t playerid,
                         std::string stat, std::string_view stat_label);

std::vector<FigureEntry> collect_stat_entries(const std::map<std::int64_t, OpponentFigures>& figures);
// Entries with at least three rated appearances and their unrounded average.
std::vector<RatedEntry> collect_rated_entries(const std::map<std::int64_t, OpponentFigures>& figures);
std::vector<std::int64_t> collect_unpicked_players(const std::vector<std::int64_t>& ids,
                                                   const std::unordered_set<std::int64_t>& picked);

// The prize of each place: `prize` for the first, `percent` less for each place below.
std::int64_t prize_amount(std::int64_t prize, std::int64_t percent, std::int64_t position);
std::vector<PrizeRow> prize_amounts(const std::vector<PrizeCandidate>& candidates, std::int64_t prize,
                                    std::int64_t percent, std::optional<std::int64_t> current_position);

// Lines split at LF, a CR before it dropped; no empty line after a final LF.
std::vector<std::string_view> csv_lines(std::string_view text);
// A signed 64-bit decimal: an optional sign, then digits only.
std::optional<std::int64_t> parse_csv_integer(std::string_view text);
// The comma-separated pieces that are integers once trimmed of white space, in order.
std::vector<std::int64_t> collect_csv_integers(std::string_view line);

}  // namespace vnk::save
