// The orders of the analysis lists. Every sort is stable: elements equal in all keys keep
// their input order (the row order of their table).
#pragma once

#include <vector>

#include "vnk/save/analysis_types.hpp"
#include "career/analysis_indexes.hpp"
#include "career/player_index.hpp"

namespace vnk::save {

// Position ascending while `positions_known` and the positions differ; otherwise points,
// goal difference and goals for descending, then team name (bytewise) and teamid ascending.
void sort_league_table(std::vector<LeagueTableRow>& rows, bool positions_known);
// goals descending, appearances descending, playerid ascending.
void sort_scorers(std::vector<LeagueStatLine>& lines);
// yellows + 3 x reds descending, reds descending, yellows descending, playerid ascending.
void sort_discipline(std::vector<LeagueStatLine>& lines);
// points descending (IEEE 754 totalOrder), id ascending.
void sort_coefficients(std::vector<CoefficientRow>& rows);
// overall descending, potential descending, playerid ascending.
void sort_top_players(std::vector<PlayerPick>& picks);
// potential descending, overall descending, playerid ascending.
void sort_prospects(std::vector<PlayerPick>& picks);
void sort_generated(std::vector<GeneratedPlayerRow>& rows);

// Whether `a` comes before `b` in the IEEE 754 totalOrder relation.
bool total_order_less(double a, double b);

}  // namespace vnk::save
