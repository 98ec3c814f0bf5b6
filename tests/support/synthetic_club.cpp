/*
 * Derives the club sections from the squads and date of a SeasonWorld and the competitions of its
 * season. Injuries and suspensions are picked by a player's place k in his squad, so a given world
 * leads to the same places being hit. The ones of the first squad, the user's club, are also
 * listed in the result, which lets a test compare a reader's answer with what was written.
 */
#include "support/synthetic_club.hpp"

#include <algorithm>
#include <set>

#include "support/club_writer.hpp"
#include "vnk/core/time.hpp"

namespace vnk::test {

namespace {

constexpr std::size_t kFitnessTeams = 40;

// Works from a day count, so callers can add or subtract days across month and year ends; 5 March
// 2027 gives 2027 * 10000 + 3 * 100 + 5 = 20270305.
std::uint32_t yyyymmdd_of(std::int64_t days) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  core::civil_from_days(days, y, m, d);
  return static_cast<std::uint32_t>(y * 10000 + m * 100 + d);
}

std::uint32_t u32(std::int64_t v) { return static_cast<std::uint32_t>(v); }

void add_fitness(const SeasonWorld& w, std::int64_t today, SyntheticClub& out) {
  std::vector<FitnessSpec> players;
  std::vector<InjuryHistorySpec> history;
  std::set<std::int64_t> written;  // one record a player, whichever squads hold him
  for (std::size_t t = 0; t < std::min(kFitnessTeams, w.squads.size()); ++t) {
    for (std::size_t k = 0; k < w.squads[t].size(); ++k) {
      // The first squad is walked first, so a player it shares with another squad gets the state
      // of his place in the user's club.
      if (!written.insert(w.squads[t][k]).second) continue;
      const std::uint64_t h = synthetic_mix(0xF17 + 131 * t + k);
      FitnessSpec f;
      f.player = u32(w.squads[t][k]);
      f.fitness = static_cast<std::uint8_t>(55 + h % 50);  // some above 100
      // Places 4, 13, 22 and so on are injured, with type 1 to 84 and severity 1 to 3; shifting h
      // takes other bits than the fitness value did.
      if (k % 9 == 4) {
        f.type = static_cast<std::uint8_t>(1 + (h >> 8) % 84);
        f.severity = static_cast<std::uint8_t>(1 + (h >> 16) % 3);
        f.return_date = yyyymmdd_of(today + 3 + static_cast<std::int64_t>(k) * 2);
        history.push_back({f.player, f.type, yyyymmdd_of(today - 200), 5});
        // This open injury agrees with return_date: the last value is the number of days between
        // the two. For k = 4 it began 14 days ago and ends in 11 days, and 13 + 3 * 4 = 25.
        history.push_back({f.player, f.type, yyyymmdd_of(today - 10 - static_cast<std::int64_t>(k)),
                           static_cast<std::uint8_t>(13 + 3 * k)});
        if (t == 0) out.injured.push_back(w.squads[t][k]);
      } else if (k % 9 == 7) {
        f.type = 3;  // healed: the game keeps the type
      }
      players.push_back(f);
    }
  }
  out.fitness_records = players.size();
  out.sections.emplace_back("mtif", write_mtif(players, history));
}

void add_suspensions(const SeasonWorld& w, SyntheticClub& out) {
  std::vector<SuspensionSpec> records;
  for (std::size_t t = 0; t < std::min<std::size_t>(4, w.squads.size()); ++t) {
    // Places 2, 13 and 24 are suspended, for 3, 2 and 1 games by 1 + k % 3. Unlike the fitness
    // records, these are not reduced to one a player.
    for (std::size_t k = 2; k < w.squads[t].size(); k += 11) {
      const auto games = static_cast<std::uint8_t>(1 + k % 3);
      records.push_back({u32(w.squads[t][k]), u32(t + 1), games});
      if (t == 0) out.suspended.push_back(w.squads[t][k]);
    }
  }
  out.sections.emplace_back("msus", write_msus(records));
}

}  // namespace

SyntheticClub make_synthetic_club(const SeasonWorld& w, const SyntheticSeason& season) {
  SyntheticClub out;
  const std::int64_t today = core::days_from_civil(w.year, w.month, w.day);
  // The season must have at least one league competition, since front() needs an element.
  const auto league = u32(season.league_competitions.front());
  // Sections are added in the order in which make_synthetic_save later puts them into the payload.
  out.sections.emplace_back("mboc", write_mboc(1, 64, 71));
  std::vector<ObjectiveSpec> objectives = {{league, 0, 9, 0}, {league, 0, 3, 0}};
  // A competition of 0 means that the season has none, so its objective is left out, as is the cup
  // trophy below.
  if (season.cup_competition != 0) objectives.push_back({u32(season.cup_competition), 1, 7, 0});
  if (season.continental_competition != 0) objectives.push_back({u32(season.continental_competition), 1, 5, 2});
  out.sections.emplace_back("momc", write_momc(1, {{2, {{league, 0, 6, 0}}}, {1, objectives}}));
  MoneySpec money{1, 45'000'000, 60'000'000, 350'000'000, 1'250'000, {}, {}};
  money.income = {9'000'000, 2'000'000, 30'000'000, 4'000'000};
  money.expense = {20'000'000, 1'000'000, 2'000'000, 3'000'000, 4'000'000, 5'000'000};
  out.sections.emplace_back("mnft", write_mnft(money));
  add_fitness(w, today, out);
  add_suspensions(w, out);
  std::vector<TrophySpec> trophies = {{league, 1}, {league, 2}};
  if (season.cup_competition != 0) trophies.push_back({u32(season.cup_competition), 1});
  out.sections.emplace_back("mcca", write_mcca(trophies));
  out.sections.emplace_back("mrhm", write_mrhm({{38, 21, 9, 8, 64, 35}, {38, 24, 8, 6, 71, 30}, {20, 12, 5, 3, 40, 18}}, 4));
  return out;
}

}  // namespace vnk::test
