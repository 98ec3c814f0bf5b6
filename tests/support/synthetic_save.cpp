/*
 * Generates a whole synthetic career save from the database metadata: each table of the schema
 * becomes a TableDef whose cells come from named rules where values must make sense together, and
 * from seeded noise elsewhere. make_synthetic_save collects those rules by table name, sorts the
 * built tables into the career and squad databases, adds the season and club sections and wraps
 * all of it into save and squad files. Rows of different tables are tied together by arithmetic on
 * row numbers, not by lookups, so a formula changed in one rule must change in season_world and
 * the other rules that share it.
 */
#include "support/synthetic_save.hpp"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "support/save_writer.hpp"
#include "support/synthetic_club.hpp"
#include "support/t3db_writer.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/time.hpp"

namespace vnk::test {

namespace {

// short_name is the JSON key and becomes the column's name in the database; name is the long one
// by which rules and texts are looked up.
struct SchemaField {
  std::string short_name, name, type;
  std::uint32_t depth = 0;
  std::int64_t rangelow = 0;
};

struct SchemaTable {
  std::string short_name, name;
  std::vector<SchemaField> fields;
};

// The parser keeps the order of the JSON, which matters: it sets the order of tables and columns,
// and with it the seed and noise of their cells.
std::vector<SchemaTable> read_schema(std::string_view meta_json) {
  auto doc = core::parse_json_strict_ordered(meta_json);
  if (!doc || !doc->is_object()) throw std::runtime_error("metadata is not a JSON object");
  std::vector<SchemaTable> out;
  for (const auto& [short_name, table] : doc->items()) {
    SchemaTable t{short_name, table.at("name").get<std::string>(), {}};
    for (const auto& [field_short, field] : table.at("fields").items()) {
      t.fields.push_back({field_short, field.at("name").get<std::string>(), field.at("type").get<std::string>(),
                          field.at("depth").get<std::uint32_t>(), field.at("rangelow").get<std::int64_t>()});
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::uint64_t mix(std::uint64_t x) { return synthetic_mix(x); }

// Logical value of a named field for a row; the writer stores value - rangelow.
using ValueRule = std::function<std::int64_t(std::size_t row)>;
using Rules = std::map<std::string, ValueRule, std::less<>>;

// Tables named here go into the career database and the rest into the squad database. The two
// coefficient tables lack the prefixes and are listed by name.
bool is_career_table(const std::string& name) {
  return name.starts_with("career_") || name == "clubcoefficients" || name == "nationcoefficients" ||
         name.starts_with("cm_");
}

// What a table should hold, as far as the schema does not say it. Lookup goes from the schema's
// field to the rule, so a rule or text for a field that the schema lacks has no effect.
struct TableSpec {
  std::size_t rows = 0;
  Rules rules;
  std::size_t extra_fields = 0;  // 8-bit fields appended after the schema's
  bool huffman_texts = false;    // string fields as Huffman-coded long strings
  bool full_width = false;       // free integer cells span the field's width, at most 32 bits
  std::map<std::string, std::function<std::string(std::size_t)>, std::less<>> texts;
};

// Builds the columns from the schema, then fills the rows cell by cell. The column type decides
// the kind of cell; a rule or text found for the field wins over noise.
TableDef make_table(const SchemaTable& schema, const TableSpec& spec, std::uint64_t seed) {
  TableDef def;
  def.short_name = schema.short_name;
  def.huffman = spec.huffman_texts;
  for (const SchemaField& f : schema.fields) {
    ColumnDef c{f.short_name, 3, f.depth};
    if (f.type == "DBOFIELDTYPE_REAL") c.type = 4;
    if (f.type == "DBOFIELDTYPE_STRING") {
      c.type = spec.huffman_texts ? 14 : 0;
      // String widths are rounded up to whole bytes, so a depth of 100 bits becomes 104.
      c.depth = (f.depth + 7) / 8 * 8;
    }
    def.columns.push_back(c);
  }
  for (std::size_t i = 0; i < spec.extra_fields; ++i) def.columns.push_back({fmt::format("x{:03}", i), 3, 8});

  def.rows.reserve(spec.rows);
  for (std::size_t r = 0; r < spec.rows; ++r) {
    std::vector<CellValue> row;
    row.reserve(def.columns.size());
    for (std::size_t c = 0; c < def.columns.size(); ++c) {
      const ColumnDef& col = def.columns[c];
      // Columns past the schema are the extra ones; they have no field, hence no rule, and get
      // noise.
      const SchemaField* f = c < schema.fields.size() ? &schema.fields[c] : nullptr;
      // The shift keeps row and column apart in the input, so two cells of a table do not share
      // one as long as it has fewer than 2^20 columns.
      const std::uint64_t noise = mix(seed ^ (r << 20) ^ c);
      if (col.type == 4) {
        row.emplace_back(static_cast<float>(noise % 1000) / 10.0f);
      } else if (col.type != 3) {
        auto text = f ? spec.texts.find(f->name) : spec.texts.end();
        row.emplace_back(text != spec.texts.end() ? text->second(r) : fmt::format("t{}", noise % 10000));
      } else if (auto rule = f ? spec.rules.find(f->name) : spec.rules.end(); rule != spec.rules.end()) {
        // A rule must not return less than rangelow, or the difference wraps to a huge unsigned
        // value. With rangelow 1 a logical 5 is stored as 4.
        row.emplace_back(static_cast<std::uint64_t>(rule->second(r) - f->rangelow));
      } else {
        // Without full_width noise is held to 12 bits: a 20-bit field gets 0 to 4095, a 3-bit
        // field 0 to 7.
        const std::uint32_t bits = std::min<std::uint32_t>(col.depth, spec.full_width ? 32 : 12);
        row.emplace_back(bits == 0 ? std::uint64_t{0} : noise & ((std::uint64_t{1} << bits) - 1));
      }
    }
    def.rows.push_back(std::move(row));
  }
  return def;
}

std::string filler(std::size_t n, std::uint64_t seed) {
  // Bytes 0x10..0x4F: no 0 byte, so no database magic, and about 2:1 compressible.
  std::string out(n, '\0');
  // One mixed 64-bit value serves 8 bytes, and the inner loop stops early when n is not a multiple
  // of 8.
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t x = mix(seed + i);
    for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<char>(0x10 + ((x >> (8 * k)) & 0x3F));
  }
  return out;
}

// The leagues, squads and date of the career, for its season sections.
SeasonWorld season_world(const SyntheticSaveOptions& o) {
  SeasonWorld w;
  const std::size_t players = std::max<std::size_t>(o.players, 1);
  const std::size_t teams = std::max<std::size_t>(o.teams, 1);
  // The same bound as in synthetic_player_id and make_synthetic_save, where at least one ordinary
  // player is kept; the three have to agree on which rows are generated.
  const std::size_t generated = std::min(o.generated_players, players - 1);
  w.leagues = std::max<std::size_t>(o.leagues, 1);
  for (std::size_t l = 0; l < w.leagues; ++l) {
    // Level and country repeat the formulas of the leagues table, so the season sections describe
    // the same leagues as the database.
    w.league_levels.push_back(static_cast<std::int64_t>(l % 3 + 1));
    w.league_countries.push_back(static_cast<std::int64_t>(l % 200 + 1));
  }
  w.squads.resize(teams);
  w.squad_positions.resize(teams);
  for (std::size_t k = 0; k < o.team_player_links; ++k) {
    const std::size_t row = k % players;
    const bool generated_row = row >= players - generated;
    // Must pick the same team as the teamid rule of teamplayerlinks. With 1,000 players of which
    // 10 are generated, rows 990, 993, 996 and 999 go to the first team and the others to k %
    // teams.
    const std::size_t team = generated_row && (row - (players - generated)) % 3 == 0 ? 0 : k % teams;
    w.squads[team].push_back(synthetic_player_id(o, row));
    // The same formula as preferredposition1 in the players table.
    w.squad_positions[team].push_back(static_cast<std::int64_t>(row % 28));
  }
  w.year = 2000 + o.year_byte;
  w.month = o.month;
  w.day = o.day;
  return w;
}

// The user's manager (team 1), every team's formation and default mentality.
void add_club_tables(std::map<std::string, TableSpec, std::less<>>& specs, const SyntheticSaveOptions& o,
                     std::int64_t save_day) {
  const auto I = [](auto v) { return static_cast<std::int64_t>(v); };
  // In all three tables of this function row r belongs to team r + 1, as it does in the teams
  // table.
  auto& m = specs["manager"];
  m.rows = o.teams;
  // The user's manager has id 9999 and the others 1001, 1002 and so on. They joined 400 to 699
  // days before the save's date.
  m.rules = {{"managerid", [=](std::size_t r) { return r == 0 ? I(9999) : I(1000 + r); }},
             {"teamid", [=](std::size_t r) { return I(r + 1); }},
             {"nationality", [=](std::size_t r) { return I(r % 200 + 1); }},
             {"birthdate", [=](std::size_t r) { return I(140000 + 37 * r % 5000); }},
             {"managerjointeamdate", [=](std::size_t r) { return save_day - I(400 + r % 300); }}};
  m.texts = {{"commonname", [](std::size_t) { return std::string(); }},
             {"firstname", [](std::size_t r) { return fmt::format("Minh{}", r); }},
             {"surname", [](std::size_t) { return std::string("Trần"); }}};
  auto& f = specs["formations"];
  f.rows = o.teams;
  f.rules = {{"formationid", [=](std::size_t r) { return I(r + 1); }},
             {"teamid", [=](std::size_t r) { return I(r + 1); }}};
  f.texts = {{"formationname", [](std::size_t r) {
                static const char* const kNames[] = {"4-4-2", "4-3-3", "4-2-3-1", "3-5-2", "5-3-2"};
                return std::string(kNames[r % 5]);
              }}};
  auto& c = specs["cm_default_mentalities"];
  c.rows = o.teams;
  // sourceformationid equals the formationid in the same row of formations, so a team's mentality
  // refers to its own formation.
  c.rules = {{"teamid", [=](std::size_t r) { return I(r + 1); }},
             {"sourceformationid", [=](std::size_t r) { return I(r + 1); }},
             {"defensivedepth", [=](std::size_t r) { return I(20 + 7 * r % 70); }},
             {"buildupplay", [=](std::size_t r) { return I(r % 3); }}};
}

}  // namespace

// Ordinary rows count from 1 and generated ones from 460000 in steps of 3. With 100 players of
// which 10 are generated, row 89 has id 90, row 90 has 460000 and row 91 has 460003.
std::int64_t synthetic_player_id(const SyntheticSaveOptions& o, std::size_t row) {
  const std::size_t players = std::max<std::size_t>(o.players, 1);
  const std::size_t generated = std::min(o.generated_players, players - 1);
  const std::size_t first_generated = players - generated;
  return row < first_generated ? std::int64_t(row + 1) : std::int64_t(460000 + 3 * (row - first_generated));
}

// Moves the date one month on and keeps the rest, so both saves describe the same career: month 12
// of year byte 26 becomes month 1 of 27.
SyntheticSaveOptions later_save_options(SyntheticSaveOptions options) {
  if (options.month < 12) {
    ++options.month;
  } else {
    options.month = 1;
    ++options.year_byte;
  }
  return options;
}

// Works in a fixed order: collect the specs of the known tables, build the tables in schema order,
// write the databases, then assemble the payload. The specs have to be complete before the loop
// over the schema, which looks them up by table name.
SyntheticSave make_synthetic_save(std::string_view meta_json, const SyntheticSaveOptions& o) {
  const std::vector<SchemaTable> schema = read_schema(meta_json);
  // Counts of 0 are raised to 1 here because the rules divide by them; the players and teams
  // tables still take their row counts from the options.
  const std::size_t players = std::max<std::size_t>(o.players, 1);
  const std::size_t teams = std::max<std::size_t>(o.teams, 1);
  const std::size_t leagues = std::max<std::size_t>(o.leagues, 1);
  const std::size_t generated = std::min(o.generated_players, players - 1);
  const std::size_t first_generated = players - generated;
  const std::size_t growth = std::max<std::size_t>(o.growth_rows, 1);
  // The database counts days from 14 October 1582 as day 0, so the save's date is brought to that
  // count before rules subtract days from it.
  const std::int64_t save_day =
      core::days_from_civil(2000 + o.year_byte, o.month, o.day) - core::days_from_civil(1582, 10, 14);
  const auto pid = [o](std::size_t r) { return synthetic_player_id(o, r); };
  // Generated row g of a players row, or none.
  const auto generated_index = [=](std::size_t r) -> std::optional<std::size_t> {
    if (r < first_generated || r >= players) return std::nullopt;
    return r - first_generated;
  };
  const auto I = [](auto v) { return static_cast<std::int64_t>(v); };

  std::map<std::string, TableSpec, std::less<>> specs;
  // References into a std::map stay valid while more tables are added, so p, t and the ones below
  // can be held side by side.
  auto& p = specs["players"];
  p.rows = o.players;
  // Potential is the rating plus 0 to 4, so it does not fall below the rating.
  p.rules = {{"playerid", pid},
             {"firstnameid", [=](std::size_t r) { return I(r % 997 + 1); }},
             {"lastnameid", [=](std::size_t r) { return I(r % 991 + 2); }},
             {"commonnameid", [](std::size_t) { return std::int64_t{0}; }},
             {"overallrating", [=](std::size_t r) { return I(40 + r % 55); }},
             {"potential", [=](std::size_t r) { return I(40 + r % 55 + r % 5); }},
             {"birthdate",
              [=](std::size_t r) {
                // Ordinary birth dates end at 157999, so generated players are younger than the
                // ordinary ones.
                if (auto g = generated_index(r)) return I(158000 + 7 * *g);
                return I(150000 + (211 * r) % 8000);
              }},
             {"preferredposition1", [=](std::size_t r) { return I(r % 28); }},
             {"nationality", [=](std::size_t r) { return I(r % 200 + 1); }},
             {"playerjointeamdate", [=](std::size_t r) {
                // The first generated player joins on the day of the save and each further one 5
                // days earlier.
                if (auto g = generated_index(r)) return save_day - I(5 * *g);
                return I(155000 + r % 5000);
              }}};
  auto& t = specs["teams"];
  t.rows = o.teams;
  t.rules = {{"teamid", [=](std::size_t r) { return I(r + 1); }},
             {"overallrating", [=](std::size_t r) { return I(85 - r % 30); }},
             {"attackrating", [=](std::size_t r) { return I(86 - r % 31); }},
             {"midfieldrating", [=](std::size_t r) { return I(84 - r % 29); }},
             {"defenserating", [=](std::size_t r) { return I(83 - r % 28); }}};
  t.texts = {{"teamname", [](std::size_t r) { return fmt::format("Đội {}", r + 1); }}};
  auto& l = specs["leagues"];
  // The extra last row is the international league, with id leagues + 1.
  l.rows = leagues + 1;
  l.rules = {{"leagueid", [=](std::size_t r) { return I(r + 1); }},
             {"countryid", [=](std::size_t r) { return I(r % 200 + 1); }},
             {"level", [=](std::size_t r) { return I(r % 3 + 1); }},
             {"isinternationalleague", [=](std::size_t r) { return I(r == leagues); }}};
  l.texts = {{"leaguename", [=](std::size_t r) {
                return r == leagues ? std::string("Cúp châu lục") : fmt::format("Giải {}", r + 1);
              }}};

  // League tables: the domestic rows, then the top two teams of each league in the
  // international league.
  std::vector<std::size_t> international;  // domestic team rows playing internationally
  // Team row r plays in league r % leagues at place r / leagues, so rows lg and leagues + lg are
  // the top two of league lg. With 2 leagues and 6 teams the list is 0, 2, 1, 3.
  for (std::size_t lg = 0; lg < leagues && lg < teams; ++lg) {
    international.push_back(lg);
    if (leagues + lg < teams) international.push_back(leagues + lg);
  }
  // Rows past the domestic ones lead back to the team's domestic row. The figures below go through
  // it, so an international row repeats the team's domestic results.
  const auto team_row = [=](std::size_t r) { return r < teams ? r : international[r - teams]; };
  const auto place = [=](std::size_t r) { return I(team_row(r) / leagues); };
  // place counts from 0. The team at place 4 has 16 wins, 4 draws and 30 - 16 - 4 = 10 losses, so
  // 3 * 16 + 4 = 52 points; the matches add up to 30 for every team.
  const auto won = [=](std::size_t r) { return std::max<std::int64_t>(0, 20 - place(r)); };
  const auto drawn = [=](std::size_t r) { return place(r) % 5; };
  const auto lost = [=](std::size_t r) { return std::max<std::int64_t>(0, 30 - won(r) - drawn(r)); };
  const auto gf = [=](std::size_t r) { return 2 * won(r) + drawn(r) + place(r) % 3; };
  const auto ga = [=](std::size_t r) { return lost(r) + drawn(r); };
  // The home half rounds up and the away half down, so the two add up to the total again: 15 wins
  // become 8 at home and 7 away.
  const auto home = [](auto f) { return [f](std::size_t r) { return (f(r) + 1) / 2; }; };
  const auto away = [](auto f) { return [f](std::size_t r) { return f(r) / 2; }; };
  auto& ltl = specs["leagueteamlinks"];
  ltl.rows = teams + international.size();
  ltl.rules = {{"teamid", [=](std::size_t r) { return I(team_row(r) + 1); }},
               {"leagueid", [=](std::size_t r) { return r < teams ? I(r % leagues + 1) : I(leagues + 1); }},
               {"prevleagueid", [=](std::size_t r) { return I(team_row(r) % leagues + 1); }},
               {"currenttableposition",
                [=](std::size_t r) {
                  // International positions run from 1 to 4 and start over, as in groups of four;
                  // domestic ones are the place counted from 1.
                  return r >= teams ? I((r - teams) % 4 + 1) : place(r) + 1;
                }},
               {"previousyeartableposition", [=](std::size_t r) { return place(r) + 1; }},
               {"nummatchesplayed", [=](std::size_t r) { return won(r) + drawn(r) + lost(r); }},
               {"homewins", home(won)},
               {"awaywins", away(won)},
               {"homedraws", home(drawn)},
               {"awaydraws", away(drawn)},
               {"homelosses", home(lost)},
               {"awaylosses", away(lost)},
               {"homegf", home(gf)},
               {"awaygf", away(gf)},
               {"homega", home(ga)},
               {"awayga", away(ga)},
               {"points", [=](std::size_t r) { return 3 * won(r) + drawn(r); }},
               {"lastgameresult", [=](std::size_t r) { return place(r) % 3; }},
               {"champion", [](std::size_t) { return std::int64_t{0}; }},
               {"unbeatenleague", [=](std::size_t r) { return I(lost(r) == 0); }}};

  // One hash a link feeds all its statistics, each from a different shift, so goals, appearances
  // and cards of the same link do not follow one another.
  const auto h = [](std::size_t k) { return mix(0xC0FFEE ^ k); };
  auto& tpl = specs["teamplayerlinks"];
  tpl.rows = o.team_player_links;
  // Links may outnumber players: k wraps around, and a player met again can then be linked to
  // another team.
  tpl.rules = {{"playerid", [=](std::size_t k) { return pid(k % players); }},
               {"teamid",
                [=](std::size_t k) {
                  // Every third generated player belongs to the user's club wherever k would put
                  // him; season_world repeats this choice for the squads.
                  const auto g = generated_index(k % players);
                  return g && *g % 3 == 0 ? std::int64_t{1} : I(k % teams + 1);
                }},
               {"leaguegoals", [=](std::size_t k) { return h(k) % 100 < 40 ? I(h(k) % 25) : std::int64_t{0}; }},
               {"leagueappearances", [=](std::size_t k) { return I(5 + (h(k) >> 8) % 30); }},
               {"yellows", [=](std::size_t k) { return (h(k) >> 16) % 9 < 3 ? I((h(k) >> 16) % 5) : std::int64_t{0}; }},
               {"reds", [=](std::size_t k) { return I((h(k) >> 24) % 40 == 0); }},
               {"form", [=](std::size_t k) { return I(1 + (h(k) >> 32) % 5); }}};

  // Link number i * teams falls to team 1, because its remainder by teams is 0. With 20 teams the
  // growth rows therefore name the players of rows 0, 20, 40 and so on, who are in the user's
  // club.
  const auto growth_player = [=](std::size_t i) { return pid((i * teams) % players); };
  auto& gr = specs["career_playergrowthuserseason"];
  gr.rows = o.growth_rows;
  gr.rules = {{"playerid", growth_player}};
  // k shifts the sequence by 101, so the five year columns of a row differ; values run from 2000
  // to 10999.
  const auto year_rule = [=](std::size_t k) {
    return [=](std::size_t r) { return I(2000 + (37 * r + 101 * k) % 9000); };
  };
  auto& cc = specs["clubcoefficients"];
  // Capped at the number of teams, so that a row does not name a team past the last one.
  cc.rows = std::min(o.club_coefficients, teams);
  cc.rules = {{"teamid", [=](std::size_t r) { return I(r + 1); }},
              {"points", [=](std::size_t r) { return I(100000 - 997 * r); }},
              {"year1", year_rule(1)}, {"year2", year_rule(2)}, {"year3", year_rule(3)},
              {"year4", year_rule(4)}, {"year5", year_rule(5)}};
  auto& nc = specs["nationcoefficients"];
  nc.rows = o.nation_coefficients;
  // The row is made signed before the subtraction, so the points can go below 0 and be clamped:
  // row 53 gives 500, and row 54 would give -1000 and gets 0.
  nc.rules = {{"countryid", [=](std::size_t r) { return I(r + 1); }},
              {"artificialkey", [=](std::size_t r) { return I(r); }},
              {"points", [=](std::size_t r) { return std::max<std::int64_t>(0, 80000 - 1500 * I(r)); }},
              {"year1", year_rule(1)}, {"year2", year_rule(2)}, {"year3", year_rule(3)},
              {"year4", year_rule(4)}, {"year5", year_rule(5)}};
  auto& aw = specs["career_playerawards"];
  aw.rows = o.awards;
  // Awards cycle through the growth players, so their owners also have a growth row when there are
  // any, and team 1 fits them.
  aw.rules = {{"playerid", [=](std::size_t r) { return growth_player(r % growth); }},
              {"teamid", [](std::size_t) { return std::int64_t{1}; }},
              {"season", [=](std::size_t r) { return I(1 + r % 3); }},
              {"typeid", [=](std::size_t r) { return I(r % 20); }},
              {"count", [=](std::size_t r) { return I(1 + r % 3); }}};
  auto& tw = specs["career_teamofweek"];
  tw.rows = o.team_of_week;
  tw.rules = {{"playerid", [=](std::size_t r) { return pid(7 * r % players); }},
              {"month", [=](std::size_t r) { return I(1 + r % 12); }},
              {"weekswon", [=](std::size_t r) { return I(1 + r % 4); }},
              {"matchrating", [=](std::size_t r) { return I(70 + 3 * r % 30); }}};
  auto& yp = specs["career_youthplayers"];
  // Every second generated player is a youth player, rounded up: 5 generated players give 3 rows,
  // for the generated players 0, 2 and 4.
  yp.rows = (generated + 1) / 2;
  yp.rules = {{"playerid", [=](std::size_t i) { return pid(first_generated + 2 * i); }}};

  add_club_tables(specs, o, save_day);

  auto& e = specs["editedplayernames"];
  e.rows = o.edited_names;
  // Ids 1, 4, 7 and so on, which are the ordinary players in rows 0, 3 and 6.
  e.rules = {{"playerid", [](std::size_t i) { return std::int64_t(3 * i + 1); }}};
  e.texts = {{"firstname", [first = o.edited_first_name](std::size_t i) { return fmt::format("{}{}", first, i); }},
             {"surname", [](std::size_t i) { return fmt::format("Ho{}", i); }},
             {"commonname", [](std::size_t) { return std::string(); }},
             {"playerjerseyname", [](std::size_t i) { return fmt::format("HO{}", i); }}};

  std::vector<TableDef> career_tables, squad_tables, squad_file_tables;
  std::uint64_t seed = 1;
  for (const SchemaTable& table : schema) {
    TableSpec spec;
    // The spec is copied, so the changes below stay with this table.
    if (auto it = specs.find(table.name); it != specs.end()) spec = it->second;
    else spec.rows = o.other_table_rows;
    spec.full_width = o.full_width_values;
    // Fills the table up to player_fields columns; the comparison keeps the unsigned subtraction
    // from wrapping when the schema already has that many.
    if (table.name == "players") spec.extra_fields = o.player_fields > table.fields.size() ? o.player_fields - table.fields.size() : 0;
    TableDef def = make_table(table, spec, seed++);
    (is_career_table(table.name) ? career_tables : squad_tables).push_back(def);
    // These two tables go into the squad files in either mode. They are built anew with the next
    // seed, so cells under a rule or text match the save while noise cells differ, and edited
    // names are Huffman-coded in the squad files alone.
    if (table.name == "editedplayernames" || table.name == "teams") {
      spec.huffman_texts = table.name == "editedplayernames";
      squad_file_tables.push_back(make_table(table, spec, seed++));
    } else if (o.full_squad_files && !is_career_table(table.name)) {
      // With full squad files the other squad tables are taken over as built, so their cells equal
      // those in the save.
      squad_file_tables.push_back(def);
    }
  }

  SyntheticSave out;
  out.save_day_number = save_day;
  out.career_db = write_t3db(career_tables);
  out.squad_db = write_t3db(squad_tables);
  CareerSaveDef def;
  def.title = o.title;
  def.day = o.day;
  def.month = o.month;
  def.year_byte = o.year_byte;
  def.career_name = o.career_name;
  def.career_number = o.career_number;
  def.career_number_again = o.career_number_again;
  def.level = o.zstd_level;
  SeasonWorld world = season_world(o);
  // Has to be set before the season is made from world, which is also handed to the club sections
  // later.
  if (o.club_sections) world.first_league_stage = kSyntheticLeagueStage;
  out.season = make_synthetic_season(world);
  // The databases have no name, so they take up space in the payload but get no entry in the
  // section table.
  def.parts = {{"", out.career_db}, {"", out.squad_db}, {"mdlc", out.season.mdlc}};
  if (o.mecf) def.parts.push_back({"mecf", out.season.mecf});
  if (o.club_sections) {
    // The club sections take their competitions from the finished season, so this has to follow
    // make_synthetic_season.
    out.club = make_synthetic_club(world, out.season);
    for (const auto& [name, bytes] : out.club.sections) def.parts.push_back({name, bytes});
  }
  std::size_t size = payload_bytes(def).size();
  // The target is the payload size before compression. A payload of 900,000 bytes and a target of
  // 1,000,000 give 100,000 bytes of filler; a payload already at or above the target is left as it
  // is.
  if (o.payload_target > size) def.parts.push_back({"fill", filler(o.payload_target - size, 9)});
  out.payload_size = payload_bytes(def).size();
  out.save = write_career_save(def);
  const std::string squad_db = write_t3db(squad_file_tables);
  // The squad files are identical copies, since the database is written once.
  for (std::size_t i = 0; i < o.squad_files; ++i) out.squad_files.push_back(write_squad_file(squad_db));
  return out;
}

}  // namespace vnk::test
