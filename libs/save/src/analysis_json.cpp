/*
 * Turns the lists of a finished career analysis into JSON. Row functions build one object per
 * record, two templates lift them over vectors and id-keyed maps, and analysis_lists_json gathers
 * the results under their top-level keys. The public functions can also convert a single list by
 * themselves. No state is kept and the input is only read, so call order does not matter. Member
 * names and the positions in directory rows are what a reader of the JSON relies on, so changing
 * either changes the format.
 */
#include "vnk/save/analysis_json.hpp"

#include <cmath>
#include <string_view>

namespace vnk::save {

using core::Json;

namespace {

// `one` may return any value that Json accepts; rows keep their order.
template <class T, class F>
Json array_of(const std::vector<T>& rows, F one) {
  // Starts as an array, not a default Json, which is null: no rows must give [], and get_ref to
  // the array type below throws on any other type.
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(rows.size());
  for (const T& r : rows) out.push_back(one(r));
  return out;
}

// JSON member names are strings, so id 13 is written under "13". An empty map gives {}, not null.
template <class V, class F>
Json keyed_by_id(const std::map<std::int64_t, V>& m, F one) {
  Json out = Json::object();
  for (const auto& [id, v] : m) out[std::to_string(id)] = one(v);
  return out;
}

Json scorer_json(const ScorerRow& r) {
  Json j = Json::object();
  j["playerid"] = r.playerid;
  j["name"] = r.name;
  j["teamid"] = r.teamid;
  j["team"] = r.team;
  j["leagueid"] = r.leagueid;
  j["league"] = r.league;
  j["goals"] = r.goals;
  j["apps"] = r.apps;
  j["yellows"] = r.yellows;
  j["reds"] = r.reds;
  j["form"] = r.form;
  return j;
}

Json player_row_json(const PlayerRow& r) {
  Json j = Json::object();
  j["playerid"] = r.playerid;
  j["name"] = r.name;
  j["teamid"] = r.teamid;
  j["team"] = r.team;
  j["overall"] = r.overall;
  j["potential"] = r.potential;
  j["birth_date"] = r.birth_date;
  j["position"] = r.position;
  j["nation"] = r.nation;
  return j;
}

// Clubs and nations share one row type and differ only in the names of the id and name members,
// which the caller passes in.
Json coefficients_json(const std::vector<CoefficientRow>& rows, std::string_view id_key, std::string_view name_key) {
  return array_of(rows, [&](const CoefficientRow& r) {
    Json j = Json::object();
    j[std::string(id_key)] = r.id;
    j[std::string(name_key)] = r.name;
    j["points"] = real_json(r.points);
    Json years = Json::array();
    // A year that is not finite becomes null in its place, so later years keep their positions.
    for (double y : r.years) years.push_back(real_json(y));
    j["years"] = std::move(years);
    return j;
  });
}

}  // namespace

// JSON has no NaN or infinity, so these become null; 12.5 stays a number.
Json real_json(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json league_table_rows_json(const std::vector<LeagueTableRow>& rows) {
  return array_of(rows, [](const LeagueTableRow& r) {
    Json j = Json::object();
    j["pos"] = r.pos;
    j["teamid"] = r.teamid;
    j["team"] = r.team;
    j["played"] = r.played;
    j["won"] = r.won;
    j["drawn"] = r.drawn;
    j["lost"] = r.lost;
    j["gf"] = r.gf;
    j["ga"] = r.ga;
    j["gd"] = r.gd;
    j["pts"] = r.pts;
    j["last_result"] = r.last_result;
    j["champion"] = r.champion;
    j["unbeaten_league"] = r.unbeaten_league;
    j["prev_pos"] = r.prev_pos;
    j["prev_league_id"] = r.prev_league_id;
    return j;
  });
}

// Table rows are nested under "rows", so a league without rows still appears, with an empty array.
Json league_json(const LeagueTable& l) {
  Json j = Json::object();
  j["leagueid"] = l.leagueid;
  j["name"] = l.name;
  j["countryid"] = l.countryid;
  j["country"] = l.country;
  j["level"] = l.level;
  j["is_international"] = l.is_international;
  j["has_stats"] = l.has_stats;
  j["groups"] = l.groups;
  j["rows"] = league_table_rows_json(l.rows);
  return j;
}

Json scorer_rows_json(const std::vector<ScorerRow>& rows) { return array_of(rows, scorer_json); }

Json scorers_by_league_json(const std::map<std::int64_t, std::vector<ScorerRow>>& lists) {
  return keyed_by_id(lists, scorer_rows_json);
}

Json discipline_json(const std::vector<DisciplineRow>& rows) {
  return array_of(rows, [](const DisciplineRow& r) {
    // The scorer's members are written flat beside "points", not nested, so a member added to
    // scorer_json appears here too.
    Json j = scorer_json(r.scorer);
    j["points"] = r.points;
    return j;
  });
}

Json player_rows_json(const std::vector<PlayerRow>& rows) { return array_of(rows, player_row_json); }

Json generated_json(const std::vector<GeneratedPlayerRow>& rows) {
  return array_of(rows, [](const GeneratedPlayerRow& r) {
    // Extends the plain player object, so a change to player_row_json also reaches this list.
    Json j = player_row_json(r.player);
    j["source"] = r.source;
    j["joined"] = r.joined;
    j["is_new"] = r.is_new;
    return j;
  });
}

Json directory_json(const std::vector<DirectoryEntry>& entries) {
  return array_of(entries, [](const DirectoryEntry& e) {
    // A row without member names, read by position: 0 is the player id, 2 the team id, 7 the
    // nation. Inserting a value anywhere but at the end shifts the later ones. The team is given
    // by id only, without its name.
    return Json::array({e.playerid, e.name, e.teamid, e.overall, e.potential, e.birth_date, e.position, e.nation});
  });
}

Json directory_teams_json(const std::map<std::int64_t, std::string>& teams) {
  return keyed_by_id(teams, [](const std::string& name) { return Json(name); });
}

Json club_coefficients_json(const std::vector<CoefficientRow>& rows) { return coefficients_json(rows, "teamid", "team"); }

Json nation_coefficients_json(const std::vector<CoefficientRow>& rows) {
  return coefficients_json(rows, "countryid", "nation");
}

Json growth_json(const std::vector<GrowthRow>& rows) {
  // The member set is open: each pair in `values` becomes a member beside the id and name, so rows
  // may differ in their keys.
  return array_of(rows, [](const GrowthRow& r) {
    Json j = Json::object();
    j["playerid"] = r.playerid;
    j["name"] = r.name;
    // An attribute named like an earlier member replaces it.
    for (const auto& [key, value] : r.values) j[key] = value;
    return j;
  });
}

Json awards_json(const std::vector<AwardRow>& rows) {
  return array_of(rows, [](const AwardRow& r) {
    Json j = Json::object();
    j["playerid"] = r.playerid;
    j["name"] = r.name;
    j["teamid"] = r.teamid;
    j["team"] = r.team;
    j["season"] = r.season;
    // `typeid` is a C++ keyword, so the struct member is spelled differently from the JSON key.
    j["typeid"] = r.type_id;
    j["count"] = r.count;
    return j;
  });
}

Json team_of_week_json(const std::vector<TeamOfWeekRow>& rows) {
  return array_of(rows, [](const TeamOfWeekRow& r) {
    Json j = Json::object();
    j["playerid"] = r.playerid;
    j["name"] = r.name;
    j["month"] = r.month;
    j["weekswon"] = r.weekswon;
    j["matchrating"] = r.matchrating;
    return j;
  });
}

// Covers the list part of the analysis; its `career` and `club` records are not written here.
Json analysis_lists_json(const CareerAnalysis& a) {
  Json j = Json::object();
  // A braced list of pairs that each begin with a string becomes an object, not an array of
  // arrays.
  j["save"] = Json{{"title", a.save.title}, {"decompressed_len", a.save.decompressed_len}};
  // Without a user team the key is still present, holding null, so readers test the value and not
  // the key.
  j["user_team"] = a.user_team ? Json{{"teamid", a.user_team->teamid}, {"name", a.user_team->name}} : Json(nullptr);
  j["leagues"] = array_of(a.leagues, league_json);
  j["scorers_world"] = scorer_rows_json(a.scorers_world);
  j["scorers_by_league"] = scorers_by_league_json(a.scorers_by_league);
  j["discipline"] = discipline_json(a.discipline);
  j["top_players"] = player_rows_json(a.top_players);
  j["prospects"] = player_rows_json(a.prospects);
  j["generated"] = generated_json(a.generated);
  j["directory"] = directory_json(a.directory);
  j["directory_teams"] = directory_teams_json(a.directory_teams);
  j["club_coefficients"] = club_coefficients_json(a.club_coefficients);
  j["nation_coefficients"] = nation_coefficients_json(a.nation_coefficients);
  j["user_growth"] = growth_json(a.user_growth);
  j["awards"] = awards_json(a.awards);
  j["team_of_week"] = team_of_week_json(a.team_of_week);
  return j;
}

}  // namespace vnk::save
