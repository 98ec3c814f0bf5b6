/*
 * Writes a CareerAnalysis as compact JSON text, appended to a std::string without building a Json
 * tree on the way. Constant tables pair each output key with a small writer for one field, and
 * analysis_list_members wraps each top-level member in a closure that writes it when called.
 * append_json_object sorts those members by key and runs them in turn; after each one, the
 * TextHandOver active on the thread, if there is one, may take the text gathered so far.
 * analysis_lists_json goes through the same text and parses it back. The closures refer to the
 * analysis, so it must outlive them.
 */
#include "vnk/save/analysis_json.hpp"

#include "json/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <span>
#include <variant>

namespace vnk::save {

using core::Json;

namespace {

using json_out::by_key;
using json_out::Field;
using json_out::put;
using json_out::put_array;
using json_out::put_key;
using json_out::put_real;
using json_out::put_record;

// The cast hands put a std::int64_t, so the choice of overload does not hang on the field's own
// type. The second template argument is the number of entries and changes with them.
const auto kSaveFields = by_key<SaveInfo, 2>({{
    {"title", [](std::string& o, const SaveInfo& r) { put(o, r.title); }},
    {"decompressed_len", [](std::string& o, const SaveInfo& r) { put(o, static_cast<std::int64_t>(r.decompressed_len)); }},
}});

// Used only when the analysis has a user team; without one the member is written as null and this
// table is not touched.
const auto kUserTeamFields = by_key<UserTeam, 2>({{
    {"teamid", [](std::string& o, const UserTeam& r) { put(o, r.teamid); }},
    {"name", [](std::string& o, const UserTeam& r) { put(o, r.name); }},
}});

// The writers capture nothing, so the table holds no state and serves rows of all leagues. The key
// text is what readers of the JSON see; renaming a struct member leaves it as it is.
const auto kTableRowFields = by_key<LeagueTableRow, 16>({{
    {"pos", [](std::string& o, const LeagueTableRow& r) { put(o, r.pos); }},
    {"teamid", [](std::string& o, const LeagueTableRow& r) { put(o, r.teamid); }},
    {"team", [](std::string& o, const LeagueTableRow& r) { put(o, r.team); }},
    {"played", [](std::string& o, const LeagueTableRow& r) { put(o, r.played); }},
    {"won", [](std::string& o, const LeagueTableRow& r) { put(o, r.won); }},
    {"drawn", [](std::string& o, const LeagueTableRow& r) { put(o, r.drawn); }},
    {"lost", [](std::string& o, const LeagueTableRow& r) { put(o, r.lost); }},
    {"gf", [](std::string& o, const LeagueTableRow& r) { put(o, r.gf); }},
    {"ga", [](std::string& o, const LeagueTableRow& r) { put(o, r.ga); }},
    {"gd", [](std::string& o, const LeagueTableRow& r) { put(o, r.gd); }},
    {"pts", [](std::string& o, const LeagueTableRow& r) { put(o, r.pts); }},
    {"last_result", [](std::string& o, const LeagueTableRow& r) { put(o, r.last_result); }},
    {"champion", [](std::string& o, const LeagueTableRow& r) { put(o, r.champion); }},
    {"unbeaten_league", [](std::string& o, const LeagueTableRow& r) { put(o, r.unbeaten_league); }},
    {"prev_pos", [](std::string& o, const LeagueTableRow& r) { put(o, r.prev_pos); }},
    {"prev_league_id", [](std::string& o, const LeagueTableRow& r) { put(o, r.prev_league_id); }},
}});

// Each league carries its own rows as a nested array, written through kTableRowFields, which
// therefore has to be defined above.
const auto kLeagueFields = by_key<LeagueTable, 9>({{
    {"leagueid", [](std::string& o, const LeagueTable& r) { put(o, r.leagueid); }},
    {"name", [](std::string& o, const LeagueTable& r) { put(o, r.name); }},
    {"countryid", [](std::string& o, const LeagueTable& r) { put(o, r.countryid); }},
    {"country", [](std::string& o, const LeagueTable& r) { put(o, r.country); }},
    {"level", [](std::string& o, const LeagueTable& r) { put(o, r.level); }},
    {"is_international", [](std::string& o, const LeagueTable& r) { put(o, r.is_international); }},
    {"has_stats", [](std::string& o, const LeagueTable& r) { put(o, r.has_stats); }},
    {"groups", [](std::string& o, const LeagueTable& r) { put(o, r.groups); }},
    {"rows",
     [](std::string& o, const LeagueTable& r) {
       put_array(o, r.rows, [](std::string& out, const LeagueTableRow& row) {
         put_record<LeagueTableRow>(out, row, kTableRowFields);
       });
     }},
}});

// Serves three members: scorers_world, scorers_by_league and, through DisciplineRow::scorer,
// discipline. A key added or renamed here changes all three.
const auto kScorerFields = by_key<ScorerRow, 11>({{
    {"playerid", [](std::string& o, const ScorerRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const ScorerRow& r) { put(o, r.name); }},
    {"teamid", [](std::string& o, const ScorerRow& r) { put(o, r.teamid); }},
    {"team", [](std::string& o, const ScorerRow& r) { put(o, r.team); }},
    {"leagueid", [](std::string& o, const ScorerRow& r) { put(o, r.leagueid); }},
    {"league", [](std::string& o, const ScorerRow& r) { put(o, r.league); }},
    {"goals", [](std::string& o, const ScorerRow& r) { put(o, r.goals); }},
    {"apps", [](std::string& o, const ScorerRow& r) { put(o, r.apps); }},
    {"yellows", [](std::string& o, const ScorerRow& r) { put(o, r.yellows); }},
    {"reds", [](std::string& o, const ScorerRow& r) { put(o, r.reds); }},
    {"form", [](std::string& o, const ScorerRow& r) { put(o, r.form); }},
}});

// Holds only what a discipline row adds to its scorer; the `discipline` member writes both tables
// into one record. `points` does not occur in kScorerFields, and a further key here must not
// either, or the record would name it twice.
const auto kDisciplineFields = by_key<DisciplineRow, 1>({{
    {"points", [](std::string& o, const DisciplineRow& r) { put(o, r.points); }},
}});

// Serves top_players and prospects directly, and generated through GeneratedPlayerRow::player.
const auto kPlayerFields = by_key<PlayerRow, 9>({{
    {"playerid", [](std::string& o, const PlayerRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const PlayerRow& r) { put(o, r.name); }},
    {"teamid", [](std::string& o, const PlayerRow& r) { put(o, r.teamid); }},
    {"team", [](std::string& o, const PlayerRow& r) { put(o, r.team); }},
    {"overall", [](std::string& o, const PlayerRow& r) { put(o, r.overall); }},
    {"potential", [](std::string& o, const PlayerRow& r) { put(o, r.potential); }},
    {"birth_date", [](std::string& o, const PlayerRow& r) { put(o, r.birth_date); }},
    {"position", [](std::string& o, const PlayerRow& r) { put(o, r.position); }},
    {"nation", [](std::string& o, const PlayerRow& r) { put(o, r.nation); }},
}});

// The additions to kPlayerFields for a generated player, written into the same record, so these
// keys must stay different from the ones there.
const auto kGeneratedFields = by_key<GeneratedPlayerRow, 3>({{
    {"source", [](std::string& o, const GeneratedPlayerRow& r) { put(o, r.source); }},
    {"joined", [](std::string& o, const GeneratedPlayerRow& r) { put(o, r.joined); }},
    {"is_new", [](std::string& o, const GeneratedPlayerRow& r) { put(o, r.is_new); }},
}});

// Writes as many numbers as r.years holds, with a comma before each but the first: three years
// give [a,b,c] and none gives []. Its signature is that of the field writers, so both coefficient
// tables name it directly.
void put_years(std::string& out, const CoefficientRow& r) {
  out.push_back('[');
  for (std::size_t y = 0; y < r.years.size(); ++y) {
    if (y > 0) out.push_back(',');
    put_real(out, r.years[y]);
  }
  out.push_back(']');
}

// Clubs and nations share CoefficientRow, and only the table chosen decides whether id and name
// come out as teamid and team or as countryid and nation. Swapping the two tables would still
// compile.
const auto kClubCoefficientFields = by_key<CoefficientRow, 4>({{
    {"teamid", [](std::string& o, const CoefficientRow& r) { put(o, r.id); }},
    {"team", [](std::string& o, const CoefficientRow& r) { put(o, r.name); }},
    {"points", [](std::string& o, const CoefficientRow& r) { put_real(o, r.points); }},
    {"years", put_years},
}});

const auto kNationCoefficientFields = by_key<CoefficientRow, 4>({{
    {"countryid", [](std::string& o, const CoefficientRow& r) { put(o, r.id); }},
    {"nation", [](std::string& o, const CoefficientRow& r) { put(o, r.name); }},
    {"points", [](std::string& o, const CoefficientRow& r) { put_real(o, r.points); }},
    {"years", put_years},
}});

// The key is `typeid` but the member type_id, because typeid is a C++ keyword and cannot name a
// member.
const auto kAwardFields = by_key<AwardRow, 7>({{
    {"playerid", [](std::string& o, const AwardRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const AwardRow& r) { put(o, r.name); }},
    {"teamid", [](std::string& o, const AwardRow& r) { put(o, r.teamid); }},
    {"team", [](std::string& o, const AwardRow& r) { put(o, r.team); }},
    {"season", [](std::string& o, const AwardRow& r) { put(o, r.season); }},
    {"typeid", [](std::string& o, const AwardRow& r) { put(o, r.type_id); }},
    {"count", [](std::string& o, const AwardRow& r) { put(o, r.count); }},
}});

const auto kTeamOfWeekFields = by_key<TeamOfWeekRow, 5>({{
    {"playerid", [](std::string& o, const TeamOfWeekRow& r) { put(o, r.playerid); }},
    {"name", [](std::string& o, const TeamOfWeekRow& r) { put(o, r.name); }},
    {"month", [](std::string& o, const TeamOfWeekRow& r) { put(o, r.month); }},
    {"weekswon", [](std::string& o, const TeamOfWeekRow& r) { put(o, r.weekswon); }},
    {"matchrating", [](std::string& o, const TeamOfWeekRow& r) { put(o, r.matchrating); }},
}});

// `playerid` and `name`, then the attributes; an attribute named like one of them replaces it.
void put_growth(std::string& out, const GrowthRow& r) {
  // A map, so that the fixed members and the attributes come out in one byte order: with
  // attributes acceleration and pace the object reads acceleration, name, pace, playerid. The
  // views point into r rather than copying its texts, which holds because the map is gone before r
  // is.
  std::map<std::string_view, std::variant<std::int64_t, std::string_view>> members;
  members.insert_or_assign("playerid", r.playerid);
  members.insert_or_assign("name", std::string_view(r.name));
  // Has to follow the two inserts above: with insert_or_assign the last writer of a key wins.
  for (const auto& [key, value] : r.values) members.insert_or_assign(key, value);
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : members) {
    put_key(out, key, first);
    first = false;
    // The variant's held type picks the put overload, so integers and texts each go to their own.
    std::visit([&out](const auto& v) { put(out, v); }, value);
  }
  out.push_back('}');
}

// A named function rather than a lambda, since it writes scorers_world and is also the per-league
// writer given to put_by_id.
void put_scorers(std::string& out, const std::vector<ScorerRow>& rows) {
  put_array(out, rows, [](std::string& o, const ScorerRow& r) { put_record<ScorerRow>(o, r, kScorerFields); });
}

void put_players(std::string& out, const std::vector<PlayerRow>& rows) {
  put_array(out, rows, [](std::string& o, const PlayerRow& r) { put_record<PlayerRow>(o, r, kPlayerFields); });
}

// An object keyed by ids in decimal, so in byte order of those texts ("10" before "9").
template <class V, class F>
void put_by_id(std::string& out, const std::map<std::int64_t, V>& m, F one) {
  // Keeps pointers to the map's values, so whole scorer lists are not copied for the sort; m stays
  // unchanged while they are in use.
  std::vector<std::pair<std::string, const V*>> keyed;
  keyed.reserve(m.size());
  for (const auto& [id, v] : m) keyed.emplace_back(std::to_string(id), &v);
  // The map runs in numeric order, which differs from text order once ids differ in length. Ids
  // are distinct, so no two texts are equal and an unstable sort is enough.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.push_back('{');
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    put_key(out, keyed[i].first, i == 0);
    one(out, *keyed[i].second);
  }
  out.push_back('}');
}

// Each entry is an array without keys, so a reader knows its eight values by position alone:
// playerid, name, teamid, overall, potential, birth_date, position, nation. Moving or inserting
// one shifts the meaning of those after it.
void put_directory(std::string& out, const std::vector<DirectoryEntry>& entries) {
  const auto entry = [](std::string& o, const DirectoryEntry& e) {
    o.push_back('[');
    put(o, e.playerid);
    o.push_back(',');
    put(o, e.name);
    o.push_back(',');
    put(o, e.teamid);
    o.push_back(',');
    put(o, e.overall);
    o.push_back(',');
    put(o, e.potential);
    o.push_back(',');
    put(o, e.birth_date);
    o.push_back(',');
    put(o, e.position);
    o.push_back(',');
    put(o, e.nation);
    o.push_back(']');
  };
  json_out::put_many(out, entries, entry, 72);
}

}  // namespace

namespace {
// The innermost live TextHandOver of this thread, or null. Being thread_local, it lets threads
// write JSON at the same time without taking each other's text.
thread_local TextHandOver* t_hand_over = nullptr;
}  // namespace

// Remembers the hand-over active until now before taking its place, so they can nest; only the
// innermost one receives text.
TextHandOver::TextHandOver(std::function<void(std::string&&)> take) : take_(std::move(take)), outer_(t_hand_over) {
  t_hand_over = this;
}

// Puts the outer one back. This relies on objects ending in reverse order of their creation and on
// the thread that made them, as local variables do.
TextHandOver::~TextHandOver() { t_hand_over = outer_; }

bool TextHandOver::active() { return t_hand_over != nullptr; }

// Gives all of `out` to the active hand-over and returns true, or returns false and leaves `out`
// alone when none is active, the text is empty or it is shorter than at_least. With at_least 100,
// 99 bytes stay and 100 go; with 0, an empty text still stays.
bool TextHandOver::hand_over(std::string& out, std::size_t at_least) {
  if (t_hand_over == nullptr || out.empty() || out.size() < at_least) return false;
  // A moved-from string has no specified content, so `out` is given a new empty one. That happens
  // before take_ runs, and the writer then goes on appending from nothing.
  std::string piece = std::move(out);
  out = std::string();
  t_hand_over->take_(std::move(piece));
  return true;
}

void append_json_value(std::string& out, const Json& value) { out += core::json_compact(value); }

// Equal keys keep the order they were given in; none is dropped, so both would be written.
void sort_json_members(std::vector<JsonMember>& members) {
  std::stable_sort(members.begin(), members.end(), [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; });
}

// Writes members [begin, end) of an already sorted list. The brace opens only at begin 0 and
// closes only when end is the size, so adjoining ranges make one object: for five members, 0 to 2
// then 2 to 5. An empty list with 0 and 0 gives {}.
void append_json_members(std::string& out, const std::vector<JsonMember>& members, std::size_t begin, std::size_t end) {
  if (begin == 0) out.push_back('{');
  for (std::size_t i = begin; i < end; ++i) {
    put_key(out, members[i].key, i == 0);
    members[i].write(out);
    // Checked between members, so a piece may be much longer than kPieceBytes. Afterwards `out`
    // holds only the text since the last hand-over, and the final rest stays there for the caller.
    TextHandOver::hand_over(out, TextHandOver::kPieceBytes);
  }
  if (end == members.size()) out.push_back('}');
}

// Takes the list by value, so sorting does not disturb the caller's copy.
void append_json_object(std::string& out, std::vector<JsonMember> members) {
  sort_json_members(members);
  append_json_members(out, members, 0, members.size());
}

// The closures hold `a` by reference and read it only when write is called, so it must live and
// stay unchanged until then. The order here does not settle the output; append_json_object sorts
// by key.
std::vector<JsonMember> analysis_list_members(const CareerAnalysis& a) {
  std::vector<JsonMember> m;
  m.push_back({"save", [&a](std::string& o) { put_record<SaveInfo>(o, a.save, kSaveFields); }});
  m.push_back({"user_team", [&a](std::string& o) {
                 if (a.user_team) {
                   put_record<UserTeam>(o, *a.user_team, kUserTeamFields);
                 } else {
                   // The key stays in the object with a null value rather than being left out.
                   o += "null";
                 }
               }});
  m.push_back({"leagues", [&a](std::string& o) {
                 put_array(o, a.leagues, [](std::string& out, const LeagueTable& l) {
                   put_record<LeagueTable>(out, l, kLeagueFields);
                 });
               }});
  m.push_back({"scorers_world", [&a](std::string& o) { put_scorers(o, a.scorers_world); }});
  m.push_back({"scorers_by_league", [&a](std::string& o) { put_by_id(o, a.scorers_by_league, put_scorers); }});
  m.push_back({"discipline", [&a](std::string& o) {
                 put_array(o, a.discipline, [](std::string& out, const DisciplineRow& r) {
                   put_record<ScorerRow, DisciplineRow>(out, r.scorer, kScorerFields, r, kDisciplineFields);
                 });
               }});
  m.push_back({"top_players", [&a](std::string& o) { put_players(o, a.top_players); }});
  m.push_back({"prospects", [&a](std::string& o) { put_players(o, a.prospects); }});
  m.push_back({"generated", [&a](std::string& o) {
                 put_array(o, a.generated, [](std::string& out, const GeneratedPlayerRow& r) {
                   put_record<PlayerRow, GeneratedPlayerRow>(out, r.player, kPlayerFields, r, kGeneratedFields);
                 });
               }});
  m.push_back({"directory", [&a](std::string& o) { put_directory(o, a.directory); }});
  m.push_back({"directory_teams", [&a](std::string& o) {
                 // The lambda is needed because put is overloaded, and an overloaded name cannot
                 // be deduced as put_by_id's writer type.
                 put_by_id(o, a.directory_teams, [](std::string& out, const std::string& name) { put(out, name); });
               }});
  m.push_back({"club_coefficients", [&a](std::string& o) {
                 put_array(o, a.club_coefficients, [](std::string& out, const CoefficientRow& r) {
                   put_record<CoefficientRow>(out, r, kClubCoefficientFields);
                 });
               }});
  m.push_back({"nation_coefficients", [&a](std::string& o) {
                 put_array(o, a.nation_coefficients, [](std::string& out, const CoefficientRow& r) {
                   put_record<CoefficientRow>(out, r, kNationCoefficientFields);
                 });
               }});
  m.push_back({"user_growth", [&a](std::string& o) { put_array(o, a.user_growth, put_growth); }});
  m.push_back({"awards", [&a](std::string& o) {
                 put_array(o, a.awards, [](std::string& out, const AwardRow& r) {
                   put_record<AwardRow>(out, r, kAwardFields);
                 });
               }});
  m.push_back({"team_of_week", [&a](std::string& o) {
                 put_array(o, a.team_of_week, [](std::string& out, const TeamOfWeekRow& r) {
                   put_record<TeamOfWeekRow>(out, r, kTeamOfWeekFields);
                 });
               }});
  return m;
}

// Returns the whole text only when no TextHandOver is active on this thread; otherwise pieces that
// reach kPieceBytes go to it and the rest is returned.
std::string analysis_lists_text(const CareerAnalysis& analysis) {
  std::string out;
  append_json_object(out, analysis_list_members(analysis));
  return out;
}

// Parses the text instead of building a tree separately, so the two forms share one set of tables.
// It needs the whole text, and with it the condition of analysis_lists_text.
Json analysis_lists_json(const CareerAnalysis& analysis) {
  return Json::parse(analysis_lists_text(analysis));
}

}  // namespace vnk::save
