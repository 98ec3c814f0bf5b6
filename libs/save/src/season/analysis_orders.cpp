/*
 * Holds the comparators behind the analysis lists. Integer keys are compared field by field or as
 * tuples, while doubles first become integer keys, so that even NaN has a fixed place and the
 * sorts get a consistent order. Each list ends on an id in ascending order as its last tie-break.
 */
#include "season/analysis_orders.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <tuple>

namespace vnk::save {

namespace {

// Larger potential, then larger overall, then smaller playerid first.
template <class T>
bool potential_first(const T& a, const T& b) {
  // Swapping a and b between the two tuples makes a field descending; playerid stays on its own
  // side and so ascends. The other tuple comparisons here work the same way.
  return std::tuple(b.potential, b.overall, a.playerid) < std::tuple(a.potential, a.overall, b.playerid);
}

// A key whose signed order is the totalOrder of the doubles.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  // Negative doubles grow in bit pattern as they fall in value, so all bits but the sign are
  // flipped. -0.0 becomes -1 and sorts just below +0.0, which is 0.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

bool total_order_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

void sort_league_table(std::vector<LeagueTableRow>& rows, bool positions_known) {
  std::stable_sort(rows.begin(), rows.end(), [positions_known](const LeagueTableRow& a, const LeagueTableRow& b) {
    // The flag is fixed for the whole sort; mixing rules between pairs could make the order
    // contradict itself.
    if (positions_known && a.pos != b.pos) return a.pos < b.pos;
    if (a.pts != b.pts) return a.pts > b.pts;
    if (a.gd != b.gd) return a.gd > b.gd;
    if (a.gf != b.gf) return a.gf > b.gf;
    if (a.team != b.team) return a.team < b.team;
    return a.teamid < b.teamid;
  });
}

void sort_scorers(std::vector<LeagueStatLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const LeagueStatLine& a, const LeagueStatLine& b) {
    return std::tuple(b.goals, b.apps, a.playerid) < std::tuple(a.goals, a.apps, b.playerid);
  });
}

void sort_discipline(std::vector<LeagueStatLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const LeagueStatLine& a, const LeagueStatLine& b) {
    // Five yellows weigh the same as two yellows and one red, 5 points each; the line with the red
    // comes first.
    return std::tuple(discipline_points(b), b.reds, b.yellows, a.playerid) <
           std::tuple(discipline_points(a), a.reds, a.yellows, b.playerid);
  });
}

void sort_coefficients(std::vector<CoefficientRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const CoefficientRow& a, const CoefficientRow& b) {
    // Comparing the keys rather than the doubles keeps the order valid when points are NaN.
    const std::int64_t ka = total_order_key(a.points), kb = total_order_key(b.points);
    if (ka != kb) return ka > kb;
    return a.id < b.id;
  });
}

void sort_top_players(std::vector<PlayerPick>& picks) {
  std::stable_sort(picks.begin(), picks.end(), [](const PlayerPick& a, const PlayerPick& b) {
    return std::tuple(b.overall, b.potential, a.playerid) < std::tuple(a.overall, a.potential, b.playerid);
  });
}

void sort_prospects(std::vector<PlayerPick>& picks) {
  std::stable_sort(picks.begin(), picks.end(), potential_first<PlayerPick>);
}

void sort_generated(std::vector<GeneratedPlayerRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const GeneratedPlayerRow& a, const GeneratedPlayerRow& b) {
    return potential_first(a.player, b.player);
  });
}

}  // namespace vnk::save
