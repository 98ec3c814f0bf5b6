// The season summary of the synthetic career: the generator's season sections read back as
// written, the summary's lists filled and ordered, one league left out on purpose, and the
// season date feeding the rest of the analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "season/season_sections.hpp"
#include "support/synthetic_save.hpp"
#include "test_util.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {
namespace synthetic_career_test {

// Tests that need another date or no season sections change a copy of these options. The 40 teams
// over 4 leagues match the 10 rows per table expected below, so changing either count breaks those
// expectations.
test::SyntheticSaveOptions career_options() {
  test::SyntheticSaveOptions o;
  o.players = 900;
  o.team_player_links = 1100;
  o.teams = 40;
  o.leagues = 4;
  o.generated_players = 30;
  o.nation_coefficients = 10;
  return o;
}

// Keeps the generator's account of what it wrote beside the save read back from it, so a test can
// compare the two.
struct Loaded {
  test::SyntheticSave synthetic;
  CareerSave save;
};

// Goes through a real file, so the tests cover the same reader as a save on disk. A failed read is
// reported but does not stop here: the caller then gets an empty CareerSave.
Loaded load(const test::SyntheticSaveOptions& o) {
  Loaded l{test::make_synthetic_save(embedded_file("data/meta.json"), o), {}};
  testing::ScratchDir dir;
  auto save = read_career_save(dir.write("CmMgrC01", l.synthetic.save), core::GameEdition::Fc27);
  EXPECT_TRUE(save.has_value()) << save.error().message();
  if (save) l.save = std::move(*save);
  return l;
}

// Built on first use and then shared, so the tests must leave it unchanged; one that needs other
// options calls load itself.
const Loaded& career() {
  static const Loaded l = load(career_options());
  return l;
}

TEST(SyntheticCareer, SeasonSectionsReadAsWritten) {
  const Loaded& l = career();
  const test::SyntheticSeason& written = l.synthetic.season;
  const auto sections = read_season_sections(l.save);
  ASSERT_TRUE(sections);
  EXPECT_EQ(sections->table_start, written.table_start);
  // The generator's count covers the nodes it wrote, so the nodes are read again from the
  // section's bytes and not counted in the tree.
  EXPECT_EQ(read_save_competition_nodes(sections->mecf, sections->table_start).size(), written.nodes);
  EXPECT_EQ(sections->slots.size(), written.slots);
  EXPECT_EQ(sections->fixtures.size(), written.fixtures);
  std::size_t used = 0;
  // Walks the whole table, because used records need not be told apart beforehand: an unused one
  // gives no value and adds 0. With 64-byte records, record 2 starts 128 bytes after the table's
  // start.
  for (std::size_t i = 0; i < kStatRecords; ++i) {
    used += read_stat_record(sections->mecf.subspan(sections->table_start + i * kStatRecordSize, kStatRecordSize))
                .has_value();
  }
  EXPECT_EQ(used, written.used_lines);
}

TEST(SyntheticCareer, SeasonSummary) {
  const Loaded& l = career();
  const test::SyntheticSeason& season = l.synthetic.season;
  const CareerAnalysis a = run_save_analysis(l.save, new_name_resolver(core::GameEdition::Fc27), {});
  ASSERT_TRUE(a.career);
  const CareerSummary& c = *a.career;
  // The options set no date, so this is the generator's default. A day in mid-July already belongs
  // to the season that starts that year, hence 2026/27.
  EXPECT_EQ(c.date, "2026-07-15");
  EXPECT_EQ(c.season_label, "2026/27");
  EXPECT_EQ(c.user_teamid, 1);
  // Pairs compare the kind's rank first and the id only on a tie, so (0, 9) comes before (1, 2).
  EXPECT_TRUE(std::is_sorted(c.competitions.begin(), c.competitions.end(), [](const auto& a, const auto& b) {
    return std::pair(competition_kind_rank(a.kind), a.compobjid) < std::pair(competition_kind_rank(b.kind), b.compobjid);
  }));
  // Notes each kind where it first appears, so league, league, cup gives league, cup. Unlike a
  // set, this also checks the order of the groups.
  std::vector<std::string> kinds;
  for (const CompetitionRow& r : c.competitions) {
    if (std::find(kinds.begin(), kinds.end(), r.kind) == kinds.end()) kinds.push_back(r.kind);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"league", "continental", "cup", "friendly"}));

  // Every league but the inconsistent one, the user's first.
  ASSERT_EQ(c.standings.size(), 3u);
  EXPECT_EQ(c.standings[0].compobjid, season.league_competitions[0]);
  EXPECT_TRUE(std::any_of(c.standings[0].rows.begin(), c.standings[0].rows.end(), [](const auto& r) { return r.is_user; }));
  for (const StandingsTable& t : c.standings) {
    // The position in the generator's league list is also the index into its played and fixture
    // counts.
    const auto l_index = std::find(season.league_competitions.begin(), season.league_competitions.end(), t.compobjid) -
                         season.league_competitions.begin();
    EXPECT_NE(l_index, season.rejected_league);
    EXPECT_EQ(t.played, season.league_played[l_index]);
    EXPECT_EQ(t.total, season.league_fixtures[l_index]);
    EXPECT_EQ(t.rows.size(), 10u);
  }
  EXPECT_GT(c.player_stats.size(), 500u);
  EXPECT_EQ(c.leaders.goals.size(), 50u);
  EXPECT_FALSE(c.leaders.avg_rating.empty());
  EXPECT_FALSE(c.leaders.clean_sheets.empty());
  EXPECT_EQ(c.ballon_dor.size(), 30u);
  EXPECT_EQ(c.ballon_dor.back().rank, 30u);
  EXPECT_FALSE(c.kopa.empty());
  EXPECT_FALSE(c.golden_shoe.empty());
  EXPECT_EQ(c.golden_shoe[0].rank, 1u);
  EXPECT_EQ(c.formula.size(), 1123u);
}

TEST(SyntheticCareer, SeasonDateFeedsTheAnalysis) {
  test::SyntheticSaveOptions o = career_options();
  // Read back below as 2031-01-10.
  o.year_byte = 31;
  o.month = 1;
  o.day = 10;
  const Loaded dated = load(o);
  // The only option that differs between the two saves, so differences in the analyses come from
  // the season sections.
  o.mecf = false;
  const Loaded undated = load(o);
  const CareerAnalysis with = run_save_analysis(dated.save, new_name_resolver(core::GameEdition::Fc27), {});
  const CareerAnalysis without = run_save_analysis(undated.save, new_name_resolver(core::GameEdition::Fc27), {});
  ASSERT_TRUE(with.career);
  EXPECT_EQ(with.career->date, "2031-01-10");
  EXPECT_FALSE(without.career);

  // Compares text: "2009-12-31" sorts before "2010", while "2010-01-01" does not, being longer
  // with the same start.
  const auto born_before = [](const CareerAnalysis& a, int year) {
    return std::count_if(a.prospects.begin(), a.prospects.end(),
                         [&](const PlayerRow& p) { return p.birth_date < std::to_string(year); });
  };
  EXPECT_FALSE(with.prospects.empty());
  // On 2031-01-10 anyone born before 2010 is at least 21 and no longer a prospect. Without the
  // season date such players are still listed.
  EXPECT_EQ(born_before(with, 2010), 0);
  EXPECT_GT(born_before(without, 2010), 0);
  const auto fresh = [](const CareerAnalysis& a) {
    return std::count_if(a.generated.begin(), a.generated.end(), [](const GeneratedPlayerRow& g) { return g.is_new; });
  };
  EXPECT_GT(fresh(with), 0);
  EXPECT_EQ(fresh(without), 0);
  // Apart from the season date's members, the answer without a season summary is the same.
  EXPECT_EQ(with.leagues, without.leagues);
  EXPECT_EQ(with.scorers_world, without.scorers_world);
  EXPECT_EQ(with.directory, without.directory);
  EXPECT_EQ(with.top_players, without.top_players);
}

TEST(SyntheticCareer, ClubView) {
  const Loaded& l = career();
  const CareerAnalysis a = run_save_analysis(l.save, new_name_resolver(core::GameEdition::Fc27), {});
  // ASSERT stops the test on a missing value, so the dereference after it is never reached; the
  // later ones guard their members likewise.
  ASSERT_TRUE(a.club);
  const ClubView& v = *a.club;
  EXPECT_EQ(v.teamid, 1);
  ASSERT_TRUE(v.league);
  EXPECT_EQ(v.league->compobjid, l.synthetic.season.league_competitions[0]);
  EXPECT_EQ(v.league->teams, 10u);
  // Ten teams each meet the nine others twice: 2 * 9 = 18.
  EXPECT_EQ(v.league->total_rounds, 18);
  EXPECT_TRUE(v.league->position);
  EXPECT_EQ(v.ratings, (ClubRatings{85, 86, 84, 83}));
  EXPECT_EQ(v.form.size(), 5u);
  ASSERT_TRUE(v.next_match);
  EXPECT_FALSE(v.next_match->opp_form.empty());
  ASSERT_TRUE(v.compare);
  EXPECT_TRUE(v.compare->us.gf_pg && v.compare->them.avg_rating && v.compare->us.avg_age);
  ASSERT_TRUE(v.opp_style);
  EXPECT_TRUE(v.opp_style->formation);
  EXPECT_EQ(v.opp_key_players.size(), 3u);

  // Fitness for the whole squad, the club's injured players with the matches they miss.
  ASSERT_TRUE(v.fitness);
  EXPECT_GT(v.fitness->players.size(), 20u);
  EXPECT_EQ(v.injuries_source, "save");
  // Sets ignore order and repeated ids, so the comparison below asks only for the same players.
  std::set<std::int64_t> injured(l.synthetic.club.injured.begin(), l.synthetic.club.injured.end());
  std::set<std::int64_t> listed;
  bool missing_matches = false;
  for (const InjuryRow& r : v.injuries) {
    listed.insert(r.playerid);
    // One injury with missed matches is enough, as a short one may fall between two matches.
    missing_matches = missing_matches || !r.missed.empty();
    EXPECT_TRUE(r.start && r.days_total && r.return_date) << r.playerid;
  }
  EXPECT_EQ(listed, injured);
  EXPECT_TRUE(missing_matches);
  // Checks both ways: an injured player must be out, and a fit one must not be.
  for (const FitnessRow& r : v.fitness->players) EXPECT_EQ(r.out, injured.contains(r.playerid)) << r.playerid;
  // A player the generator suspended more than once counts as one row.
  EXPECT_EQ(v.suspensions.size(), std::set<std::int64_t>(l.synthetic.club.suspended.begin(), l.synthetic.club.suspended.end()).size());

  ASSERT_TRUE(v.finance);
  EXPECT_EQ(v.finance->transfer_budget, 45'000'000);
  EXPECT_EQ(v.finance->income_season, 45'000'000);
  EXPECT_EQ(v.finance->expense_season, 35'000'000);
  EXPECT_EQ(v.finance->wage_bill_week, 1'250'000);
  ASSERT_FALSE(v.finance->prize.empty());
  EXPECT_EQ(v.finance->prize[0].amount, 2'950'000);
  EXPECT_TRUE(v.finance->prize_note);
  ASSERT_TRUE(v.manager);
  // A digit and a letter beyond ASCII show that the text comes through the read unchanged.
  EXPECT_EQ(v.manager->name, "Minh0 Trần");
  EXPECT_EQ(v.manager->seasons, 3);
  EXPECT_EQ(v.manager->games, 96);
  ASSERT_TRUE(v.board);
  EXPECT_EQ(v.board->label, "Bình thường");
  ASSERT_EQ(v.board->objectives.size(), 3u);
  EXPECT_EQ(v.board->objectives[0].short_label, "Top 5");  // the target from the embedded table
  EXPECT_EQ(v.board->objectives[2].status, "fail");
  EXPECT_EQ(v.trophies.size(), 2u);
  // The shelf is not one entry per trophy row: two rows above, three entries here, the user's
  // league first.
  ASSERT_EQ(v.trophy_shelf.size(), 3u);
  EXPECT_EQ(v.trophy_shelf[0], v.league->name);
}

}  // namespace synthetic_career_test
}  // namespace vnk::save
