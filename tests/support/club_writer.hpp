// Writes the club sections of an FC 27 career save: `mboc` (board), `momc` (objectives),
// `mnft` (money), `mtif` (fitness and injuries), `msus` (suspensions), `mcca` (trophies) and
// `mrhm` (the manager's record). Each holds its name at bytes 5..8, like the game's sections.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vnk::test {

// 40 bytes: team id at 12, start rating at 21, satisfaction at 25.
std::string write_mboc(std::uint32_t team, std::uint32_t start_rating, std::uint32_t satisfaction);

struct ObjectiveSpec {
  std::uint32_t comp = 0;
  std::uint8_t type = 0;  // 0: table objective
  std::uint8_t kind = 0;
  std::uint8_t progress = 0;
};
struct ObjectiveBlockSpec {
  std::uint32_t team = 0;
  std::vector<ObjectiveSpec> records;
};
// The marker (1, club, 1) at `marker_at` (at least 64 for a reader to find it), the block
// count, then the blocks.
std::string write_momc(std::uint32_t club, const std::vector<ObjectiveBlockSpec>& blocks, std::size_t marker_at = 64);

struct MoneySpec {
  std::uint32_t team = 0;
  std::uint64_t transfer_budget = 0;
  std::uint64_t start_transfer_budget = 0;
  std::uint64_t club_worth = 0;
  std::uint32_t wage_bill = 0;
  std::array<std::uint64_t, 4> income{};
  std::array<std::uint64_t, 6> expense{};
};
// 2048 bytes.
std::string write_mnft(const MoneySpec& money);

struct FitnessSpec {
  std::uint32_t player = 0;
  std::uint8_t fitness = 100;
  std::uint8_t severity = 0;
  std::uint8_t type = 0;               // 0: not injured
  std::uint32_t return_date = 20080101;  // YYYYMMDD; 20080101: not injured
};
struct InjuryHistorySpec {
  std::uint32_t player = 0;
  std::uint8_t type = 0;
  std::uint32_t start = 0;  // YYYYMMDD
  std::uint8_t days = 0;
};
std::string write_mtif(const std::vector<FitnessSpec>& players, const std::vector<InjuryHistorySpec>& history);

struct SuspensionSpec {
  std::uint32_t player = 0;
  std::uint32_t team = 0;
  std::uint8_t games = 0;
};
std::string write_msus(const std::vector<SuspensionSpec>& records);

struct TrophySpec {
  std::uint32_t comp = 0;
  std::uint32_t team = 0;
};
std::string write_mcca(const std::vector<TrophySpec>& records);

struct ManagerSeasonSpec {
  std::uint8_t games = 0, w = 0, d = 0, l = 0;
  std::uint16_t gf = 0, ga = 0;
};
// `entries` 20-byte entries before the season records.
std::string write_mrhm(const std::vector<ManagerSeasonSpec>& seasons, std::uint32_t entries = 0);

}  // namespace vnk::test
