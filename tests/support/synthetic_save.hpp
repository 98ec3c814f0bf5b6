// A synthetic career save at any scale, laid out with the real table and field codes of an
// edition's metadata (data/meta.json or data/fc26/meta.json), with deterministic contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/synthetic_club.hpp"
#include "support/synthetic_season.hpp"

namespace vnk::test {

struct SyntheticSaveOptions {
  std::size_t players = 200;             // rows of `players`, the generated players last
  std::size_t player_fields = 152;       // the schema's fields first, then extra 8-bit fields
  std::size_t team_player_links = 250;
  std::size_t teams = 20;
  std::size_t leagues = 4;               // domestic leagues; one international league follows
  std::size_t generated_players = 12;    // at most players - 1
  std::size_t growth_rows = 20;
  std::size_t awards = 10;
  std::size_t team_of_week = 8;
  std::size_t club_coefficients = 30;    // at most teams
  std::size_t nation_coefficients = 20;
  std::size_t edited_names = 10;
  std::string edited_first_name = "Ten";  // first name of edited row i: this text, then i
  std::size_t other_table_rows = 2;      // rows of every table the analysis does not read
  bool full_width_values = false;        // free integer cells span their field's width (else 12 bits)
  std::size_t payload_target = 0;        // a filler section brings the payload up to this size
  std::size_t squad_files = 2;
  bool full_squad_files = false;         // squad files hold every table of the save's second database
  int zstd_level = 3;
  std::string title = "Synthetic career";
  std::uint8_t day = 15;
  std::uint8_t month = 7;
  std::uint8_t year_byte = 26;
  bool mecf = true;  // the season section (without it the save has no season summary)
  bool club_sections = true;  // the club's sections (make_synthetic_club)
  // The career's identity in the header (see CareerSaveDef).
  std::string career_name = "Synthetic career";
  std::uint32_t career_number = 4242;
  std::optional<std::uint32_t> career_number_again;
};

// A later save of the same career: the same identity, the date a month on.
SyntheticSaveOptions later_save_options(SyntheticSaveOptions options);

// A career of L domestic leagues of T teams, P players (G of them generated) and the user's
// team 1. The values written, as the reader sees them with the same metadata (bases applied),
// with pid(r) = synthetic_player_id(options, r), D the day number of the save's date and
// h(k) a fixed mix of k:
//   players row r: playerid pid(r), firstnameid r % 997 + 1, lastnameid r % 991 + 2,
//     commonnameid 0, overallrating 40 + r % 55, potential overall + r % 5,
//     birthdate 150000 + (211 r) % 8000 (generated: 158000 + 7g), preferredposition1 r % 28,
//     nationality r % 200 + 1, playerjointeamdate 155000 + r % 5000 (generated row g: D - 5g);
//   teams row t: teamid t + 1, teamname "Đội {t + 1}";
//   leagues row l < L: leagueid l + 1, leaguename "Giải {l + 1}", countryid l % 200 + 1,
//     level l % 3 + 1; row L: leagueid L + 1, "Cúp châu lục", isinternationalleague 1;
//   leagueteamlinks row t < T: teamid t + 1, leagueid t % L + 1; with i = t / L: won
//     max(0, 20 - i), drawn i % 5, lost max(0, 30 - won - drawn), points 3 won + drawn,
//     gf 2 won + drawn + i % 3, ga lost + drawn (each split home (n + 1) / 2, away n / 2),
//     nummatchesplayed won + drawn + lost, currenttableposition i + 1,
//     previousyeartableposition i + 1, prevleagueid its league, unbeatenleague lost == 0;
//     then for each league l the teams l + 1 and L + l + 1 in the international league,
//     currenttableposition (row index among them) % 4 + 1;
//   teamplayerlinks row k: playerid pid(k % P), teamid k % T + 1 (1 for a generated row g
//     with g % 3 == 0), leaguegoals h % 25 when h % 100 < 40 else 0, leagueappearances
//     5 + (h >> 8) % 30, yellows (h >> 16) % 5 when (h >> 16) % 9 < 3 else 0, reds 1 when
//     (h >> 24) % 40 == 0 else 0, form 1 + (h >> 32) % 5;
//   career_playergrowthuserseason row i: playerid pid(i T % P), other columns noise;
//   clubcoefficients row r: teamid r + 1, points 100000 - 997 r, yeark 2000 + (37 r + 101 k) % 9000;
//   nationcoefficients row r: countryid r + 1, points max(0, 80000 - 1500 r), years as above;
//   career_playerawards row r: playerid of growth row r % growth_rows, teamid 1,
//     season 1 + r % 3, typeid r % 20, count 1 + r % 3;
//   career_teamofweek row r: playerid pid(7 r % P), month 1 + r % 12, weekswon 1 + r % 4,
//     matchrating 70 + 3 r % 30;
//   career_youthplayers: playerid of every generated row g with g even;
//   editedplayernames row i: playerid 3i + 1, firstname "{edited_first_name}{i}", surname "Ho{i}",
//     commonname "" (Huffman-coded long strings in the squad files, inline in the save);
//   teams row t also: overallrating 85 - t % 30, attackrating 86 - t % 31, midfieldrating
//     84 - t % 29, defenserating 83 - t % 28;
//   manager row t: managerid 9999 for t = 0 (else 1000 + t), teamid t + 1, firstname
//     "Minh{t}", surname "Trần", commonname "", nationality t % 200 + 1, birthdate
//     140000 + 37 t % 5000, managerjointeamdate D - 400 - t % 300;
//   formations row t: formationid and teamid t + 1, formationname one of five by t % 5;
//   cm_default_mentalities row t: teamid and sourceformationid t + 1, defensivedepth
//     20 + 7 t % 70, buildupplay t % 3;
//   the sections `mdlc` (current date: the save's date) and `mecf` (make_synthetic_season, each
//     team's squad its `teamplayerlinks` players in link order; with the club sections, the
//     first league's second stage at kSyntheticLeagueStage), then the club sections
//     (make_synthetic_club).
struct SyntheticSave {
  std::string save;                      // the career save file
  std::vector<std::string> squad_files;  // squad files holding editedplayernames and teams (or all)
  std::size_t payload_size = 0;
  std::string career_db;                 // the payload's first database
  std::string squad_db;                  // the payload's second database
  std::int64_t user_teamid = 1;
  std::int64_t save_day_number = 0;      // D: the save's date as a day number
  SyntheticSeason season;                // what `mdlc` and `mecf` hold
  SyntheticClub club;                    // the club sections, when written
};

// The playerid of row `row` of `players`: row + 1, or 460000 + 3g for generated row g.
std::int64_t synthetic_player_id(const SyntheticSaveOptions& options, std::size_t row);

// Throws std::runtime_error when `meta_json` is not a metadata file.
SyntheticSave make_synthetic_save(std::string_view meta_json, const SyntheticSaveOptions& options);

}  // namespace vnk::test
