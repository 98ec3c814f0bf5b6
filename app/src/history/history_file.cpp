/*
 * Maps the history records to and from JSON through one field declaration per record. Reading goes
 * in two stages, first the strict JSON syntax and then the field rules, and an error from either
 * is handed back as text. Writing the file and building JSON values use the same declarations, so
 * a field added to a record has to be declared here to be stored or answered.
 */
#include "history/history_file.hpp"

#include "vnk/core/record_fields.hpp"

namespace vnk::app {
namespace {
using core::field;
// A field under this rule must be present: a season without `season_label` makes the whole read
// fail, and the loader then sets the file aside. A new field added as required would therefore
// turn away the histories already on disk.
constexpr core::FieldRule kReq = core::FieldRule::required;
// A field left out keeps its member's initial value, so a season without `matches_played` reads as
// 0 and one without `golden_shoe_top3` as an empty list.
constexpr core::FieldRule kDef = core::FieldRule::defaulted;
// Used for the std::optional members of a season; when left out they read as none.
constexpr core::FieldRule kNull = core::FieldRule::nullable;
// An array form holds every field a reader may not leave out.
constexpr core::ArrayFields kExact = core::ArrayFields::exact;
}  // namespace

// The fields of every history record, declared once.
VNK_RECORD(HistoryTeamRef, kExact, field("teamid", kReq, &HistoryTeamRef::teamid), field("name", kReq, &HistoryTeamRef::name))
VNK_RECORD(UserPosition, kExact, field("compobjid", kReq, &UserPosition::compobjid), field("name", kReq, &UserPosition::name),
           field("pos", kReq, &UserPosition::pos))
VNK_RECORD(SeasonChampion, kExact, field("compobjid", kReq, &SeasonChampion::compobjid),
           field("name", kReq, &SeasonChampion::name), field("team", kReq, &SeasonChampion::team))
VNK_RECORD(AwardTop3, kExact, field("name", kReq, &AwardTop3::name), field("team", kReq, &AwardTop3::team),
           field("points", kReq, &AwardTop3::points))
VNK_RECORD(GoldenShoeTop3, kExact, field("name", kReq, &GoldenShoeTop3::name), field("team", kReq, &GoldenShoeTop3::team),
           field("goals", kReq, &GoldenShoeTop3::goals), field("points", kReq, &GoldenShoeTop3::points))
VNK_RECORD(TopScorerRef, kExact, field("name", kReq, &TopScorerRef::name), field("goals", kReq, &TopScorerRef::goals))
VNK_RECORD(TopAssistRef, kExact, field("name", kReq, &TopAssistRef::name), field("assists", kReq, &TopAssistRef::assists))
VNK_RECORD(UserTotals, kExact, field("app", kReq, &UserTotals::app), field("goals", kReq, &UserTotals::goals),
           field("assists", kReq, &UserTotals::assists))
VNK_RECORD(SeasonSnapshot, kExact, field("season_start", kReq, &SeasonSnapshot::season_start),
           field("season_label", kReq, &SeasonSnapshot::season_label),
           field("last_date", kReq, &SeasonSnapshot::last_date), field("final", kReq, &SeasonSnapshot::final),
           field("user_team", kNull, &SeasonSnapshot::user_team),
           field("user_position", kNull, &SeasonSnapshot::user_position),
           field("champions", kReq, &SeasonSnapshot::champions),
           field("ballon_dor_top3", kReq, &SeasonSnapshot::ballon_dor_top3),
           field("kopa_top3", kReq, &SeasonSnapshot::kopa_top3),
           field("golden_shoe_top3", kDef, &SeasonSnapshot::golden_shoe_top3),
           field("matches_played", kDef, &SeasonSnapshot::matches_played),
           field("user_top_scorer", kNull, &SeasonSnapshot::user_top_scorer),
           field("user_top_assist", kNull, &SeasonSnapshot::user_top_assist),
           field("user_totals", kReq, &SeasonSnapshot::user_totals))
VNK_RECORD(GrowthPoint, kExact, field("date", kReq, &GrowthPoint::date), field("overall", kReq, &GrowthPoint::overall),
           field("potential", kReq, &GrowthPoint::potential))
VNK_RECORD(StoredPlayerGrowth, kExact, field("name", kDef, &StoredPlayerGrowth::name),
           field("position", kDef, &StoredPlayerGrowth::position), field("points", kDef, &StoredPlayerGrowth::points))
VNK_RECORD(StoredPlayerSeasonTotal, kExact, field("playerid", kReq, &StoredPlayerSeasonTotal::playerid),
           field("name", kReq, &StoredPlayerSeasonTotal::name), field("app", kReq, &StoredPlayerSeasonTotal::app),
           field("goals", kReq, &StoredPlayerSeasonTotal::goals))
VNK_RECORD(StoredSeasonPlayers, kExact, field("last_date", kDef, &StoredSeasonPlayers::last_date),
           field("players", kDef, &StoredSeasonPlayers::players))
VNK_RECORD(StoredHistory, kExact, field("career_key", kDef, &StoredHistory::career_key),
           field("career_id", kDef, &StoredHistory::career_id), field("seasons", kDef, &StoredHistory::seasons),
           field("growth_by_player", kDef, &StoredHistory::growth_by_player),
           field("season_user_players", kDef, &StoredHistory::season_user_players))


std::expected<StoredHistory, std::string> parse_stored_history(std::string_view text) {
  // Members are kept as written: a record refuses a field given twice, a map lets the
  // later key win.
  auto doc = core::parse_json_strict_ordered(text, {128, core::RepeatedKeys::keep});
  // Syntax errors and too deep nesting end here, before any record is built.
  if (!doc) return std::unexpected(std::move(doc.error()));
  // Repeated fields are still present in the document at this stage, which is what lets the record
  // reader refuse them.
  return core::read_record_value<StoredHistory>(*doc);
}

// The updater compares this text with the file's content to decide whether to write. Equal
// histories must therefore give equal text, and a change in layout or field order makes existing
// files be rewritten at their next analysis.
std::string format_stored_history(const StoredHistory& history) {
  std::string out;
  core::write_text(out, history, 0);
  return out;
}

// Built from the record's declaration rather than by hand, so the answer's seasons follow the
// stored fields.
core::Json season_snapshot_to_value(const SeasonSnapshot& season) { return core::to_value<core::Json>(season); }

// Applies the same required and defaulted rules as the file, so one bad season refuses the whole
// list.
std::expected<std::vector<SeasonSnapshot>, std::string> parse_season_list(const core::Json& seasons) {
  std::vector<SeasonSnapshot> out;
  // On failure `out` may be partly filled; it is dropped and the error text alone is returned.
  if (auto r = core::read_value(seasons, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

}  // namespace vnk::app
