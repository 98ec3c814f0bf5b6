// The `career` member of the answer, written directly: `player_stats` alone can hold tens of
// thousands of rows.
#include "json/json_writer.hpp"
#include "vnk/save/analysis_json.hpp"

namespace vnk::save {

namespace {

using json_out::by_key;
using json_out::Field;
using json_out::put;
using json_out::put_array;
using json_out::put_real;
using json_out::put_record;
using json_out::put_rows;

// Its parameter type converts the argument to std::int64_t before put is chosen, so a field of
// another integer type needs no overload of its own. Age and season_start pass through here; the
// ranks do too, with an explicit cast first.
void put_i64(std::string& o, std::int64_t v) { put(o, v); }

// The key compobjid also appears in the player stats and the standings tables, so a reader can
// match those lists with their competition. A rename has to be made in all three tables.
const auto kCompetitionFields = by_key<CompetitionRow, 9>({{
    {"compobjid", [](std::string& o, const CompetitionRow& r) { put(o, r.compobjid); }},
    {"code", [](std::string& o, const CompetitionRow& r) { put(o, r.code); }},
    {"name", [](std::string& o, const CompetitionRow& r) { put(o, r.name); }},
    {"kind", [](std::string& o, const CompetitionRow& r) { put(o, r.kind); }},
    {"region", [](std::string& o, const CompetitionRow& r) { put(o, r.region); }},
    {"countryid", [](std::string& o, const CompetitionRow& r) { put(o, r.countryid); }},
    {"level", [](std::string& o, const CompetitionRow& r) { put(o, r.level); }},
    {"matches_played", [](std::string& o, const CompetitionRow& r) { put(o, r.matches_played); }},
    {"players", [](std::string& o, const CompetitionRow& r) { put(o, r.players); }},
}});

// Written once for each row of player_stats, the longest list here, so each key added costs its
// length times the number of rows. avg_rating goes through put_real and age through put_i64, while
// the other fields go to put directly.
const auto kPlayerStatFields = by_key<PlayerStatRow, 22>({{
    {"playerid", [](std::string& o, const PlayerStatRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const PlayerStatRow& r) { put(o, r.name); }},
    {"teamid", [](std::string& o, const PlayerStatRow& r) { put(o, r.teamid); }},
    {"team", [](std::string& o, const PlayerStatRow& r) { put(o, r.team); }},
    {"compobjid", [](std::string& o, const PlayerStatRow& r) { put(o, r.compobjid); }},
    {"region", [](std::string& o, const PlayerStatRow& r) { put(o, r.region); }},
    {"app", [](std::string& o, const PlayerStatRow& r) { put(o, r.app); }},
    {"rated_app", [](std::string& o, const PlayerStatRow& r) { put(o, r.rated_app); }},
    {"mins", [](std::string& o, const PlayerStatRow& r) { put(o, r.mins); }},
    {"goals", [](std::string& o, const PlayerStatRow& r) { put(o, r.goals); }},
    {"assists", [](std::string& o, const PlayerStatRow& r) { put(o, r.assists); }},
    {"motm", [](std::string& o, const PlayerStatRow& r) { put(o, r.motm); }},
    {"avg_rating", [](std::string& o, const PlayerStatRow& r) { put_real(o, r.avg_rating); }},
    {"yellow", [](std::string& o, const PlayerStatRow& r) { put(o, r.yellow); }},
    {"red", [](std::string& o, const PlayerStatRow& r) { put(o, r.red); }},
    {"clean_sheets", [](std::string& o, const PlayerStatRow& r) { put(o, r.clean_sheets); }},
    {"saves", [](std::string& o, const PlayerStatRow& r) { put(o, r.saves); }},
    {"goals_conceded", [](std::string& o, const PlayerStatRow& r) { put(o, r.goals_conceded); }},
    {"position", [](std::string& o, const PlayerStatRow& r) { put(o, r.position); }},
    {"age", [](std::string& o, const PlayerStatRow& r) { put_i64(o, r.age); }},
    {"overall", [](std::string& o, const PlayerStatRow& r) { put(o, r.overall); }},
    {"is_user_team", [](std::string& o, const PlayerStatRow& r) { put(o, r.is_user_team); }},
}});

// This overload and the one for double let a single leader table serve both kinds of value, the
// choice being made at compile time from the type of r.value. A plain int would convert equally
// well to either and be refused as ambiguous, so Value should be exactly one of the two types.
void put_value(std::string& o, std::int64_t v) { put(o, v); }
// Reals go through put_real, as the averages and points elsewhere in this file do.
void put_value(std::string& o, double v) { put_real(o, v); }

// One table for each Value that put_leaders is used with. All of them come from this one list of
// keys, so leader lists of integers and of reals have the same shape and differ only in how
// `value` is written.
template <class Value>
const auto kLeaderFields = by_key<LeaderRowOf<Value>, 6>({{
    {"playerid", [](std::string& o, const LeaderRowOf<Value>& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const LeaderRowOf<Value>& r) { put(o, r.name); }},
    {"team", [](std::string& o, const LeaderRowOf<Value>& r) { put(o, r.team); }},
    {"teamid", [](std::string& o, const LeaderRowOf<Value>& r) { put(o, r.teamid); }},
    {"value", [](std::string& o, const LeaderRowOf<Value>& r) { put_value(o, r.value); }},
    {"app", [](std::string& o, const LeaderRowOf<Value>& r) { put(o, r.app); }},
}});

// Value is deduced from the vector passed in, which is why the season table below can call this
// the same way for all five lists without naming their types.
template <class Value>
void put_leaders(std::string& o, const std::vector<LeaderRowOf<Value>>& rows) {
  put_array(o, rows, [](std::string& out, const LeaderRowOf<Value>& r) {
    put_record<LeaderRowOf<Value>>(out, r, kLeaderFields<Value>);
  });
}

// Each key holds a whole array of leader rows, not a number: `goals` here is a list of players,
// while in the player stats the same key is one player's figure.
const auto kSeasonLeaderFields = by_key<SeasonLeaders, 5>({{
    {"goals", [](std::string& o, const SeasonLeaders& r) { put_leaders(o, r.goals); }},
    {"assists", [](std::string& o, const SeasonLeaders& r) { put_leaders(o, r.assists); }},
    {"avg_rating", [](std::string& o, const SeasonLeaders& r) { put_leaders(o, r.avg_rating); }},
    {"motm", [](std::string& o, const SeasonLeaders& r) { put_leaders(o, r.motm); }},
    {"clean_sheets", [](std::string& o, const SeasonLeaders& r) { put_leaders(o, r.clean_sheets); }},
}});

// Shares pos, teamid, team, gf, ga, gd and pts with the LeagueTableRow table in analysis_json.cpp,
// but the remaining keys differ. The two tables are independent, so a change to a shared key in
// one does not reach the other.
const auto kStandingsRowFields = by_key<StandingsRow, 12>({{
    {"pos", [](std::string& o, const StandingsRow& r) { put(o, r.pos); }},
    {"teamid", [](std::string& o, const StandingsRow& r) { put(o, r.teamid); }},
    {"team", [](std::string& o, const StandingsRow& r) { put(o, r.team); }},
    {"p", [](std::string& o, const StandingsRow& r) { put(o, r.p); }},
    {"w", [](std::string& o, const StandingsRow& r) { put(o, r.w); }},
    {"d", [](std::string& o, const StandingsRow& r) { put(o, r.d); }},
    {"l", [](std::string& o, const StandingsRow& r) { put(o, r.l); }},
    {"gf", [](std::string& o, const StandingsRow& r) { put(o, r.gf); }},
    {"ga", [](std::string& o, const StandingsRow& r) { put(o, r.ga); }},
    {"gd", [](std::string& o, const StandingsRow& r) { put(o, r.gd); }},
    {"pts", [](std::string& o, const StandingsRow& r) { put(o, r.pts); }},
    {"is_user", [](std::string& o, const StandingsRow& r) { put(o, r.is_user); }},
}});

// `played` and `total` belong to the table as a whole and stand beside `rows`, not inside them. A
// table without rows still writes its other four members.
const auto kStandingsTableFields = by_key<StandingsTable, 5>({{
    {"compobjid", [](std::string& o, const StandingsTable& r) { put(o, r.compobjid); }},
    {"name", [](std::string& o, const StandingsTable& r) { put(o, r.name); }},
    {"rows",
     [](std::string& o, const StandingsTable& r) {
       put_array(o, r.rows, [](std::string& out, const StandingsRow& row) {
         put_record<StandingsRow>(out, row, kStandingsRowFields);
       });
     }},
    {"played", [](std::string& o, const StandingsTable& r) { put(o, r.played); }},
    {"total", [](std::string& o, const StandingsTable& r) { put(o, r.total); }},
}});

// Serves both ballon_dor and kopa, so a key added here appears in both rankings. The rank is
// written as stored and not counted from the row's place, so the rows must arrive already ranked;
// points and avg_rating are reals.
const auto kAwardRankingFields = by_key<AwardRankingRow, 16>({{
    {"rank", [](std::string& o, const AwardRankingRow& r) { put_i64(o, static_cast<std::int64_t>(r.rank)); }},
    {"playerid", [](std::string& o, const AwardRankingRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const AwardRankingRow& r) { put(o, r.name); }},
    {"team", [](std::string& o, const AwardRankingRow& r) { put(o, r.team); }},
    {"teamid", [](std::string& o, const AwardRankingRow& r) { put(o, r.teamid); }},
    {"nation", [](std::string& o, const AwardRankingRow& r) { put(o, r.nation); }},
    {"age", [](std::string& o, const AwardRankingRow& r) { put_i64(o, r.age); }},
    {"position", [](std::string& o, const AwardRankingRow& r) { put(o, r.position); }},
    {"overall", [](std::string& o, const AwardRankingRow& r) { put(o, r.overall); }},
    {"points", [](std::string& o, const AwardRankingRow& r) { put_real(o, r.points); }},
    {"goals", [](std::string& o, const AwardRankingRow& r) { put(o, r.goals); }},
    {"assists", [](std::string& o, const AwardRankingRow& r) { put(o, r.assists); }},
    {"motm", [](std::string& o, const AwardRankingRow& r) { put(o, r.motm); }},
    {"avg_rating", [](std::string& o, const AwardRankingRow& r) { put_real(o, r.avg_rating); }},
    {"app", [](std::string& o, const AwardRankingRow& r) { put(o, r.app); }},
    {"clean_sheets", [](std::string& o, const AwardRankingRow& r) { put(o, r.clean_sheets); }},
}});

// Goals, factor and points are all written as stored, with no sum done here, so whoever fills the
// row must keep the three consistent. Factor and points are reals and go through put_real.
const auto kGoldenShoeFields = by_key<GoldenShoeRow, 9>({{
    {"rank", [](std::string& o, const GoldenShoeRow& r) { put_i64(o, static_cast<std::int64_t>(r.rank)); }},
    {"playerid", [](std::string& o, const GoldenShoeRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const GoldenShoeRow& r) { put(o, r.name); }},
    {"team", [](std::string& o, const GoldenShoeRow& r) { put(o, r.team); }},
    {"teamid", [](std::string& o, const GoldenShoeRow& r) { put(o, r.teamid); }},
    {"league", [](std::string& o, const GoldenShoeRow& r) { put(o, r.league); }},
    {"goals", [](std::string& o, const GoldenShoeRow& r) { put(o, r.goals); }},
    {"factor", [](std::string& o, const GoldenShoeRow& r) { put_real(o, r.factor); }},
    {"points", [](std::string& o, const GoldenShoeRow& r) { put_real(o, r.points); }},
}});

// The top level of the career object, defined last because its writers name the tables above. Most
// lists go through put_rows; player_stats has put_many_rows instead, and `leaders` is a single
// record, so it becomes an object rather than an array. `formula` is a text of its own, written
// once for the summary and not repeated in each ranking row.
const auto kCareerFields = by_key<CareerSummary, 13>({{
    {"live", [](std::string& o, const CareerSummary& r) { put(o, r.live); }},
    {"date", [](std::string& o, const CareerSummary& r) { put(o, r.date); }},
    {"season_start", [](std::string& o, const CareerSummary& r) { put_i64(o, r.season_start); }},
    {"season_label", [](std::string& o, const CareerSummary& r) { put(o, r.season_label); }},
    {"user_teamid", [](std::string& o, const CareerSummary& r) { put(o, r.user_teamid); }},
    {"competitions", [](std::string& o, const CareerSummary& r) { put_rows(o, r.competitions, kCompetitionFields); }},
    {"player_stats",
     [](std::string& o, const CareerSummary& r) { json_out::put_many_rows(o, r.player_stats, kPlayerStatFields, 400); }},
    {"leaders",
     [](std::string& o, const CareerSummary& r) { put_record<SeasonLeaders>(o, r.leaders, kSeasonLeaderFields); }},
    {"standings", [](std::string& o, const CareerSummary& r) { put_rows(o, r.standings, kStandingsTableFields); }},
    {"ballon_dor", [](std::string& o, const CareerSummary& r) { put_rows(o, r.ballon_dor, kAwardRankingFields); }},
    {"kopa", [](std::string& o, const CareerSummary& r) { put_rows(o, r.kopa, kAwardRankingFields); }},
    {"golden_shoe", [](std::string& o, const CareerSummary& r) { put_rows(o, r.golden_shoe, kGoldenShoeFields); }},
    {"formula", [](std::string& o, const CareerSummary& r) { put(o, r.formula); }},
}});

}  // namespace

// Appends only the value and leaves what `out` already holds; the key in front of it is the
// caller's to write. Without a career it writes null, so the text after that key is still valid
// JSON. A summary that is present but has empty lists is written as a full object, which lets a
// reader tell the two cases apart.
void append_career_json(std::string& out, const std::optional<CareerSummary>& career) {
  if (!career) {
    out += "null";
    return;
  }
  put_record<CareerSummary>(out, *career, kCareerFields);
}

}  // namespace vnk::save
