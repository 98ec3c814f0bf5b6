// The board: its satisfaction from `mboc`, the season objectives of the club's block in
// `momc`, each table objective measured against the club's league table with its target place
// from the objectives table, each cup objective by its progress byte.
#include "club/club_parts.hpp"

#include <tuple>

#include "club/club_rows.hpp"
#include "club/club_texts.hpp"
#include "season/season_math.hpp"
#include "season/season_sections.hpp"
#include "vnk/core/text.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {

namespace {

// Turns two save sections into the board's mood and a judged list of objectives. build_board takes
// the satisfaction first and gives no board without it; the objectives are then located by
// scanning `momc` for the club and each is labelled and judged by its type. Table objectives are
// measured against `ctx.league` and `ctx.places`, so the league must have been read into the
// context before. The block search is also used by the trophy shelf, which needs just the
// competition ids.
constexpr std::size_t kMarkerFrom = 64;
constexpr std::size_t kBlockHead = 9;
constexpr std::size_t kObjectiveSize = 20;
constexpr std::uint32_t kMaxObjectivesInBlock = 50;

// These texts are also search keys: objective_target compares them with the second field of the
// objectives table, so the spelling must match there. A code not listed gives none, and
// build_board then leaves the objective out.
std::optional<std::string_view> objective_kind(std::uint8_t code) {
  switch (code) {
    case 0: return "AVOID_RELEGATION";
    case 1: return "AVOID_LOWLY_FINISH";
    case 5: return "REACH_ROUND_OF_16";
    case 6: return "MID_TABLE";
    case 7: return "REACH_QUARTER_FINALS";
    case 9: return "HIGH_FINISH";
    case 10: return "ANY_REGIONAL_CUP_SLOT";
    case 11: return "REACH_SEMI_FINALS";
    case 13: return "PRIMARY_REGIONAL_CUP_SLOT";
    case 15: return "REACH_FINALS";
    case 17: return "CHAMPION";
    default: return std::nullopt;
  }
}

// Reads four bytes at `at` without a bounds check of its own; the callers make sure they are
// there.
bool is_team(ByteView bytes, std::size_t at, std::int64_t teamid) {
  return static_cast<std::int64_t>(core::ByteReader(bytes).u32_at(at)) == teamid;
}

// The first position from byte 64 of the marker 1, the team id, 1.
std::optional<std::size_t> find_club_marker(ByteView momc, std::int64_t club) {
  // The pattern is six bytes long: a 1, four bytes of team id and another 1. The loop therefore
  // stops at the last position where all six fit.
  for (std::size_t p = kMarkerFrom; p + 6 <= momc.size(); ++p) {
    if (momc[p] == 1 && momc[p + 5] == 1 && is_team(momc, p + 1, club)) return p;
  }
  return std::nullopt;
}

// The target place of a table objective: the first line of the table whose id lies in the
// family and whose kind is `kind`.
std::optional<std::int64_t> objective_target(std::string_view table, const std::unordered_set<std::int64_t>& family,
                                             std::string_view kind) {
  for (const std::string_view line : csv_lines(table)) {
    const std::size_t c1 = line.find(',');
    // A line with fewer than two commas cannot hold id, kind and target and is skipped.
    if (c1 == std::string_view::npos) continue;
    const std::size_t c2 = line.find(',', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    const auto id = parse_csv_integer(core::trim(line.substr(0, c1)));
    if (!id || !family.contains(*id) || core::trim(line.substr(c1 + 1, c2 - c1 - 1)) != kind) continue;
    const std::size_t c3 = line.find(',', c2 + 1);
    // The third field ends at the next comma or, when there is none, at the end of the line. In
    // "13,HIGH_FINISH,6,x" the commas are at 2, 14 and 16, so one character from 15 is taken: "6".
    const std::string_view third = line.substr(c2 + 1, c3 == std::string_view::npos ? c3 : c3 - c2 - 1);
    // A target that is not a number does not end the search; a later matching line can still
    // supply it.
    if (const auto n = parse_csv_integer(core::trim(third))) return n;
  }
  return std::nullopt;
}

// Gives 0 when no team holds the place, for example a target beyond the size of the table.
std::int64_t points_at_place(const PlaceMap& places, std::int64_t pos) {
  for (const auto& [teamid, place] : places) {
    if (place.pos == pos) return place.pts;
  }
  return 0;
}

// The order of the tests matters: before the first match a position means nothing, and without a
// target the standing can be shown but not judged. In both cases, and without a league, the status
// stays "pending".
void judge_table_objective(const ClubContext& ctx, std::optional<std::int64_t> n, ObjectiveRow& row) {
  row.status = "pending";
  if (!ctx.league) return;
  // An unknown position becomes 0, which the `pos >= 1` test below keeps from counting as reached.
  const std::int64_t pos = ctx.league->position.value_or(0);
  if (ctx.league->played == 0) {
    row.detail = std::string(club_texts::kSeasonNotStarted);
  } else if (!n) {
    row.detail = club_texts::standing_at(pos);
  } else if (pos >= 1 && pos <= *n) {
    row.detail = club_texts::standing_reached(pos);
    row.status = "ok";
  } else {
    const std::int64_t gap = wrap_sub(points_at_place(ctx.places, *n), ctx.league->points);
    row.detail = club_texts::standing_behind(pos, *n, gap);
    // With a target of 4th place on 54 points, a club on 50 has a gap of 4 and fails; on 51 the
    // gap is 3 and the objective is at risk. A club level on points but placed lower is also at
    // risk.
    row.status = gap >= 4 ? "fail" : "risk";
  }
}

ObjectiveRow objective_row(const ClubContext& ctx, const ObjectiveRecord& r, std::string_view kind,
                           std::string_view objectives_table) {
  const CompetitionTree& tree = ctx.comps->tree();
  const std::int64_t comp = competition_of_stage(r.compobjid, tree);
  const std::string& name = ctx.comps->name(comp);
  ObjectiveRow row;
  // Type 0 is a table objective with a target place; the other types are treated as cup objectives
  // and judged by the progress byte alone.
  if (r.type == 0) {
    const std::optional<std::int64_t> n = objective_target(objectives_table, competition_family(tree, comp), kind);
    std::tie(row.label, row.short_label) = club_texts::objective_labels(kind, n, name);
    judge_table_objective(ctx, n, row);
    row.icon = "barChart";
    return row;
  }
  std::tie(row.label, row.short_label) = club_texts::objective_labels(kind, std::nullopt, name);
  if (r.progress == 1) {
    row.detail = std::string(club_texts::kCupDone);
    row.status = "ok";
  } else if (r.progress == 2) {
    row.detail = std::string(club_texts::kCupOut);
    row.status = "fail";
  } else {
    // Progress values other than 1 and 2 are taken as still playing.
    row.detail = std::string(club_texts::kCupPlaying);
    row.status = "pending";
  }
  row.icon = "trophy";
  return row;
}

}  // namespace

std::string_view embedded_objectives_table() { return embedded_file("data/objectives.txt"); }
std::string_view embedded_prize_table() { return embedded_file("data/prize_table.txt"); }

// Finds the club's marker, reads the block count at marker + 6 and walks the blocks from marker +
// 10 until one starts with the club's id. Blocks vary in length, so each must be read to find the
// next. A missing marker, an implausible count or a broken block gives an empty list.
std::vector<ObjectiveRecord> club_objective_records(ByteView momc, std::int64_t club, std::size_t max_blocks,
                                                    bool strict_count) {
  std::vector<ObjectiveRecord> out;
  if (momc.size() < kMarkerFrom + 6) return out;
  const std::optional<std::size_t> marker = find_club_marker(momc, club);
  if (!marker || *marker + 10 > momc.size()) return out;
  const std::uint32_t count = core::ByteReader(momc).u32_at(*marker + 6);
  // `strict_count` decides what a count at or above the limit means: with it the data is rejected,
  // without it only the first `max_blocks` are searched.
  if (count == 0 || (strict_count && count >= max_blocks)) return out;
  std::size_t pos = *marker + 10;
  std::optional<std::size_t> block;
  for (std::size_t b = 0; b < count && b < max_blocks; ++b) {
    if (pos + kBlockHead > momc.size()) return out;
    const std::uint32_t n = core::ByteReader(momc).u32_at(pos + 5);
    // Checked before the team id, so an implausible size ends the search even if the club's block
    // would come later; stepping on by such a size would lead to a wrong position.
    if (n > kMaxObjectivesInBlock) return out;
    if (is_team(momc, pos, club)) {
      block = pos;
      break;
    }
    // A block with 3 objectives is 9 + 20 * 3 = 69 bytes long.
    pos += kBlockHead + kObjectiveSize * n;
  }
  if (!block) return out;
  const std::uint32_t n = core::ByteReader(momc).u32_at(*block + 5);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = *block + kBlockHead + kObjectiveSize * i;
    // Byte 15 is the last one read of the 20, so a final record cut off after it still counts.
    // Records read before a cut are kept.
    if (at + 16 > momc.size()) break;
    out.push_back({static_cast<std::int64_t>(core::ByteReader(momc).u32_at(at + 5)), momc[at + 13], momc[at + 14], momc[at + 15]});
  }
  return out;
}

std::optional<BoardView> build_board(const ClubContext& ctx, std::string_view objectives_table) {
  const std::optional<ByteView> mboc = find_section(*ctx.save, "mboc");
  // `mboc` must belong to the chosen club. When choose_club fell back to another team, there is no
  // board.
  if (!mboc || mboc->size() < 16 || !is_team(*mboc, 12, ctx.club)) return std::nullopt;
  BoardView board;
  if (mboc->size() >= 25) {
    const std::uint32_t start = core::ByteReader(*mboc).u32_at(21);
    // A start rating above 100 is just left out, while the same for the satisfaction below means
    // no board.
    if (start <= 100) board.start_rating = start;
  }
  if (mboc->size() < 29) return std::nullopt;
  const std::uint32_t satisfaction = core::ByteReader(*mboc).u32_at(25);
  if (satisfaction > 100) return std::nullopt;
  board.satisfaction = satisfaction;
  board.label = std::string(club_texts::board_mood(satisfaction));

  const std::optional<ByteView> momc = find_section(*ctx.save, "momc");
  // Without `momc` the board is still given, with an empty list of objectives.
  if (!momc) return board;
  for (const ObjectiveRecord& r : club_objective_records(*momc, ctx.club, 5000, true)) {
    if (const auto kind = objective_kind(r.kind)) board.objectives.push_back(objective_row(ctx, r, *kind, objectives_table));
  }
  return board;
}

}  // namespace vnk::save
