// The parts of the club view, each built from the shared context: recent form, next match
// and head-to-head; the next opponent; injuries, suspensions and fitness; finance and the
// prize estimate; the manager; the board and its objectives. None of them fails: a missing
// section, table or value leaves its part empty or absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t3db/bytes.hpp"
#include "club/club_context.hpp"

namespace vnk::save {

struct MatchViews {
  std::vector<FormRow> form;
  std::optional<NextMatch> next_match;
  std::optional<std::int64_t> opponent;
  std::vector<H2hRow> h2h;
  MatchRefs coming;  // the club's coming matches, in match order
};
MatchViews build_match_views(const ClubContext& ctx);

struct OpponentView {
  std::optional<TeamCompare> compare;
  std::optional<OppStyle> style;
  std::vector<KeyPlayerRow> key_players;
};
OpponentView build_opponent_view(const ClubContext& ctx, std::int64_t opponent);

struct Availability {
  std::vector<InjuryRow> injuries;
  std::string injuries_source = "unknown";
  std::vector<SuspensionRow> suspensions;
  std::optional<FitnessView> fitness;
};
Availability build_availability(const ClubContext& ctx, const MatchRefs& coming);

// `prize_table`: the league prize table's text.
std::optional<FinanceView> build_finance(const ClubContext& ctx, std::string_view prize_table);

std::optional<ManagerView> build_manager(const ClubContext& ctx);

// `objectives_table`: the board objectives table's text.
std::optional<BoardView> build_board(const ClubContext& ctx, std::string_view objectives_table);

// One objective record of the club's block in `momc`.
struct ObjectiveRecord {
  std::int64_t compobjid = 0;
  std::uint8_t type = 0;  // 0: table objective
  std::uint8_t kind = 0;
  std::uint8_t progress = 0;
};
// The records of the club's block; `max_blocks` bounds the blocks walked (a larger block count
// reads that many), `strict_count` refuses a count of `max_blocks` or more instead.
std::vector<ObjectiveRecord> club_objective_records(ByteView momc, std::int64_t club, std::size_t max_blocks,
                                                    bool strict_count);

// The embedded tables.
std::string_view embedded_objectives_table();
std::string_view embedded_prize_table();

}  // namespace vnk::save
