// The orders of the club view's lists. Every sort is stable: equal elements keep the order
// in which they were collected.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "club/club_context.hpp"

namespace vnk::save {

// A player's figures against the club this season, summed over his statistics rows.
struct OpponentFigures {
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t app = 0;
  double rating_sum = 0;
  std::int64_t rated_app = 0;
};
using FigureEntry = std::pair<std::int64_t, OpponentFigures>;  // player id, figures
using RatedEntry = std::pair<FigureEntry, double>;              // entry, average rating

struct ShelfEntry {
  int kind_rank = 0;  // league 0, continental 1, cup 2
  std::string name;
};
struct PrizeCandidate {
  std::string label;
  std::int64_t position = 0;
};

// Date, then time, then slot.
void sort_matches(MatchRefs& matches);
// Fitness ascending, then overall descending.
void sort_fitness_rows(std::vector<FitnessRow>& rows);
// Days left descending, none counting as 0.
void sort_injury_rows(std::vector<InjuryRow>& rows);
// Weekly wage descending, then player id.
void sort_wage_rows(std::vector<WageRow>& rows);
// Goals, assists descending, then player id.
void sort_by_goals(std::vector<FigureEntry>& entries);
// Assists, goals descending, then player id.
void sort_by_assists(std::vector<FigureEntry>& entries);
// Average rating descending (a value that is not a number ties), then player id.
void sort_by_rating(std::vector<RatedEntry>& entries);
// Overall in the squad index descending (missing: 0), then id.
void sort_by_overall(std::vector<std::int64_t>& ids, const SquadIndex& squad);
// Kind rank, then name bytewise.
void sort_shelf(std::vector<ShelfEntry>& entries);
// Position ascending.
void sort_prize_candidates(std::vector<PrizeCandidate>& candidates);

}  // namespace vnk::save
