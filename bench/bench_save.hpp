// The career save of the save benchmarks: real scale, a payload near 18 MiB.
#pragma once

#include <cstddef>

#include "support/synthetic_save.hpp"

namespace vnk::bench {

constexpr std::size_t kSavePayloadTarget = 18u * 1024 * 1024;

// 20,000 players of 152 fields, 25,000 team links, 700 teams in 50 leagues, 1,500 edited
// names and the edition's other tables of 400 rows; every cell filled, the free ones across
// their field's width; squad files of the whole squad database. Callers add what their own
// work reads.
inline test::SyntheticSaveOptions real_scale_save(std::size_t squad_files) {
  test::SyntheticSaveOptions o;
  o.players = 20000;
  o.player_fields = 152;
  o.team_player_links = 25000;
  o.teams = 700;
  o.leagues = 50;
  o.edited_names = 1500;
  o.other_table_rows = 400;
  o.full_width_values = true;
  o.full_squad_files = true;
  o.payload_target = kSavePayloadTarget;
  o.squad_files = squad_files;
  return o;
}

// The real-scale save as a career in its fourth season: generated players, growth, awards,
// teams of the week and coefficient tables at the sizes a long career reaches.
inline test::SyntheticSaveOptions real_scale_career() {
  test::SyntheticSaveOptions o = real_scale_save(1);
  o.generated_players = 400;
  o.growth_rows = 30;
  o.awards = 60;
  o.team_of_week = 80;
  o.club_coefficients = 400;
  o.nation_coefficients = 55;
  return o;
}

}  // namespace vnk::bench
