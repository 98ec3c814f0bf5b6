/*
 * Holds the orderings used by the club views, each sorting the caller's list in place. Callers go
 * on to take the front, keep the first few or drop equal neighbours, so a changed order can change
 * which entries are shown and not just their sequence. The sorts are stable: entries that tie on
 * all the compared fields keep the order in which they were collected.
 */
#include "club/club_orders.hpp"

#include <algorithm>

namespace vnk::save {

// Earliest first. Dates are YYYYMMDD numbers, so comparing them as integers follows the calendar,
// and the slot separates matches with the same date and time. The next match is taken from the
// front and recent form from the end.
void sort_matches(MatchRefs& matches) {
  std::stable_sort(matches.begin(), matches.end(), [](const ClubMatch* a, const ClubMatch* b) {
    if (a->date != b->date) return a->date < b->date;
    if (a->time != b->time) return a->time < b->time;
    return a->slot < b->slot;
  });
}

// The least fit come first; among equals, the better player does.
void sort_fitness_rows(std::vector<FitnessRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const FitnessRow& a, const FitnessRow& b) {
    if (a.fitness != b.fitness) return a.fitness < b.fitness;
    return a.overall > b.overall;
  });
}

void sort_injury_rows(std::vector<InjuryRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const InjuryRow& a, const InjuryRow& b) {
    // A missing number of days counts as 0, so such injuries go to the end together with those
    // that have no days left.
    return a.days_left.value_or(0) > b.days_left.value_or(0);
  });
}

// Highest wage first. The id settles ties, so which of two equal wages survives the cut in
// `build_finance` does not depend on the input order.
void sort_wage_rows(std::vector<WageRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const WageRow& a, const WageRow& b) {
    if (a.wage_week != b.wage_week) return a.wage_week > b.wage_week;
    return a.playerid < b.playerid;
  });
}

// Most goals first, then most assists, then the lower id, which makes the choice of top scorer
// repeatable.
void sort_by_goals(std::vector<FigureEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FigureEntry& a, const FigureEntry& b) {
    if (a.second.goals != b.second.goals) return a.second.goals > b.second.goals;
    if (a.second.assists != b.second.assists) return a.second.assists > b.second.assists;
    return a.first < b.first;
  });
}

// The same rule with goals and assists exchanged.
void sort_by_assists(std::vector<FigureEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FigureEntry& a, const FigureEntry& b) {
    if (a.second.assists != b.second.assists) return a.second.assists > b.second.assists;
    if (a.second.goals != b.second.goals) return a.second.goals > b.second.goals;
    return a.first < b.first;
  });
}

void sort_by_rating(std::vector<RatedEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const RatedEntry& a, const RatedEntry& b) {
    if (a.second > b.second) return true;
    if (a.second < b.second) return false;
    // The entry wraps a player's id and figures together with his average, so the id is two levels
    // down.
    return a.first.first < b.first.first;
  });
}

// The list holds bare ids, so each comparison looks the players up in `squad`, using the overall
// rating as the count to compare.
void sort_by_overall(std::vector<std::int64_t>& ids, const SquadIndex& squad) {
  std::stable_sort(ids.begin(), ids.end(), [&squad](std::int64_t a, std::int64_t b) {
    return ids_by_count_less(squad, [](const SquadPlayer& p) { return p.overall; }, a, b);
  });
}

// The kind's rank decides first, lowest in front, and the name orders entries within one kind.
void sort_shelf(std::vector<ShelfEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const ShelfEntry& a, const ShelfEntry& b) {
    if (a.kind_rank != b.kind_rank) return a.kind_rank < b.kind_rank;
    return a.name < b.name;
  });
}

// Position is the only key on purpose: labels for the same place must keep their insertion order,
// because `prize_places` keeps the first of them.
void sort_prize_candidates(std::vector<PrizeCandidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const PrizeCandidate& a, const PrizeCandidate& b) { return a.position < b.position; });
}

}  // namespace vnk::save
