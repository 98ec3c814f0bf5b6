// The whole answer of generated careers, pinned: the analysis lists and the user squad rows of
// each case hash to the values the reader gave before its decoding was reworked, nation names
// since filled in, the save's length since the club sections and tables; the season summary
// and the club view hash to the values they gave before their passes were made faster. A change
// of the generator's output or of an answer shows here first.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/synthetic_save.hpp"
#include "test_util.hpp"
#include "vnk/core/siphash.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {
namespace golden_answer_test {

struct Case {
  const char* name;
  bool fc27;
  test::SyntheticSaveOptions options;
  std::uint64_t answer_hash;
  std::size_t answer_bytes;
};

test::SyntheticSaveOptions small_career() { return {}; }

// FC 26 tables, equal figures in every league, padded and odd edited names.
test::SyntheticSaveOptions ties_career() {
  test::SyntheticSaveOptions o;
  o.players = 300;
  o.team_player_links = 420;
  o.teams = 12;
  o.leagues = 3;
  o.generated_players = 30;
  o.edited_names = 40;
  o.edited_first_name = "  Lê\xff ";
  o.title = "Mùa giải";
  return o;
}

// Wider players rows, full-width free cells, more rows everywhere.
test::SyntheticSaveOptions wide_career() {
  test::SyntheticSaveOptions o;
  o.players = 2500;
  o.player_fields = 170;
  o.team_player_links = 3100;
  o.teams = 90;
  o.leagues = 7;
  o.generated_players = 80;
  o.growth_rows = 45;
  o.awards = 33;
  o.team_of_week = 21;
  o.club_coefficients = 90;
  o.nation_coefficients = 60;
  o.edited_names = 300;
  o.other_table_rows = 12;
  o.full_width_values = true;
  o.zstd_level = 1;
  return o;
}

// The save of a case read back with its squad files' names, and its analysis.
struct Analysed {
  std::optional<CareerSave> save;
  NameResolver names;
  CareerAnalysis analysis;
};

Analysed analyse(const Case& c) {
  const std::string meta(embedded_file(c.fc27 ? "data/meta.json" : "data/fc26/meta.json"));
  const test::SyntheticSave s = test::make_synthetic_save(meta, c.options);
  testing::ScratchDir dir;
  const core::GameEdition edition = c.fc27 ? core::GameEdition::Fc27 : core::GameEdition::Fc26;
  Analysed a{std::nullopt, new_name_resolver(edition), {}};
  // Read as the analysis command reads it: only what the analysis reads is kept.
  auto save = read_career_save(dir.write("CmMgrC01", s.save), edition, SaveKeeping::ForAnalysis);
  EXPECT_TRUE(save.has_value()) << save.error().message();
  if (!save) return a;
  a.save = std::move(*save);
  for (std::size_t i = 0; i < s.squad_files.size(); ++i) {
    auto ok = read_squad_file_names(a.names, dir.write(fmt::format("Squads{}", i), s.squad_files[i]), edition);
    EXPECT_TRUE(ok.has_value()) << ok.error().message();
  }
  a.analysis = run_save_analysis(*a.save, a.names, {});
  return a;
}

// The lists as JSON text, then one line per user squad row.
std::string answer_of(const Case& c) {
  const Analysed a = analyse(c);
  if (!a.save) return {};
  const CareerAnalysis& analysis = a.analysis;
  const NameResolver& names = a.names;
  const CareerSave* save = &*a.save;
  std::string out = analysis_lists_text(analysis);
  for (const UserSquadEntry& e : user_squad_rows(*save, analysis.user_team, names)) {
    out += fmt::format("\n{}|{}|{}|{}|{}", e.playerid, e.name, e.position, e.overall, e.potential);
  }
  return out;
}

TEST(GoldenAnswers, GeneratedCareersAnswerAsBefore) {
  const Case cases[] = {
      {"small", true, small_career(), 1601130465764182053u, 94326},
      {"ties", false, ties_career(), 10258848196323723532u, 99705},
      {"wide", true, wide_career(), 8329843040200091968u, 302476},
  };
  for (const Case& c : cases) {
    const std::string answer = answer_of(c);
    EXPECT_EQ(core::siphash13(answer), c.answer_hash) << c.name << ": " << answer.size() << " bytes";
    EXPECT_EQ(answer.size(), c.answer_bytes) << c.name;
  }
}

// The same careers in FC 27 with their season sections, without the club's, and without both.
TEST(GoldenAnswers, GeneratedSeasonsAndClubsAnswerAsBefore) {
  test::SyntheticSaveOptions no_club = small_career();
  no_club.club_sections = false;
  test::SyntheticSaveOptions bare = wide_career();
  bare.mecf = false;
  const Case cases[] = {
      {"small", true, small_career(), 1660419240068169316u, 172449},
      {"ties", true, ties_career(), 5279687188606565864u, 195253},
      {"wide", true, wide_career(), 5562529106651577890u, 1072786},
      {"without club sections", true, no_club, 5431099215726824541u, 168634},
      {"without season", true, bare, 8409083208385356327u, 9},
  };
  for (const Case& c : cases) {
    const Analysed a = analyse(c);
    std::string answer;
    append_career_json(answer, a.analysis.career);
    answer += '\n';
    append_club_json(answer, a.analysis.club);
    EXPECT_EQ(core::siphash13(answer), c.answer_hash) << c.name << ": " << answer.size() << " bytes";
    EXPECT_EQ(answer.size(), c.answer_bytes) << c.name;
  }
}

}  // namespace golden_answer_test
}  // namespace vnk::save
