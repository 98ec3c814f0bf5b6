// A synthetic career save at any scale, laid out with the real table and field codes of an
// edition's metadata (data/meta.json or data/fc26/meta.json), with deterministic contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::test {

struct SyntheticSaveOptions {
  std::size_t players = 200;
  std::size_t player_fields = 152;       // the schema's fields first, then extra 8-bit fields
  std::size_t team_player_links = 250;
  std::size_t teams = 20;
  std::size_t leagues = 4;
  std::size_t edited_names = 10;
  std::size_t other_table_rows = 2;      // rows of every table the analysis does not read
  std::size_t payload_target = 0;        // a filler section brings the payload up to this size
  std::size_t squad_files = 2;
  int zstd_level = 3;
  std::string title = "Synthetic career";
  std::uint8_t day = 15;
  std::uint8_t month = 7;
  std::uint8_t year_byte = 26;
};

// The values written, as the reader sees them with the same metadata (bases applied):
//   players row r: playerid r + 1, firstnameid r % 997 + 1, lastnameid r % 991 + 2,
//     commonnameid 0, overallrating 40 + r % 55, potential overall + r % 5,
//     birthdate 150000 + r, preferredposition1 r % 28, nationality r % 200 + 1;
//   teams row t: teamid t + 1; leagues row l: leagueid l + 1;
//   teamplayerlinks row k: playerid k % players + 1, teamid k % teams + 1;
//   leagueteamlinks row t: teamid t + 1, leagueid t % leagues + 1;
//   editedplayernames row i: playerid 3i + 1, firstname "Ten{i}", surname "Ho{i}",
//     commonname "" (Huffman-coded long strings in the squad files, inline in the save).
struct SyntheticSave {
  std::string save;                      // the career save file
  std::vector<std::string> squad_files;  // squad files holding editedplayernames and teams
  std::size_t payload_size = 0;
  std::string career_db;                 // the payload's first database
  std::string squad_db;                  // the payload's second database
};

// Throws std::runtime_error when `meta_json` is not a metadata file.
SyntheticSave make_synthetic_save(std::string_view meta_json, const SyntheticSaveOptions& options);

}  // namespace vnk::test
