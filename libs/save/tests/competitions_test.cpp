// What a competition id stands for (code, name, kind, region, country, level), the climb from
// a stage to its competition, league-name cleaning and the award weight of a competition.
#include "season/competitions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "season/competition_weight.hpp"

namespace vnk::save {
namespace competitions_test {

// Checks lookups that turn a competition id into a description, a parent competition, a sort order
// or a weight. The tree maps an id to a code, a parent id and a level, where 3 is a competition
// and deeper levels are its stages. describe_competition reads a number from the code to find the
// league row, and takes region and country from that row or from the parent node. The climbing
// test brings its own small trees, and competition_weight needs none, since it takes kind, name,
// region and country as plain values.
CompetitionTree test_tree() {
  return {{0, {"FIFA", -1, 0}},    {1, {"UEFA", 0, 1}},  {2, {"ENGL", 1, 2}},   {3, {"MEXI", 1, 2}},
          {10, {"CRTR", 0, 3}},    {20, {"C+13", 2, 3}}, {21, {"C", 2, 3}},     {22, {"S1", 20, 4}},
          {23, {"C13", 2, 3}},     {24, {"C13", 1, 3}},  {25, {"C84", 3, 3}},   {26, {"C2136", 2, 3}},
          {27, {"C900", 0, 3}},    {28, {"C223", 1, 3}}, {29, {"C3005", 1, 3}}, {30, {"C201", 2, 3}},
          {31, {"C77", 2, 3}}};
}

TEST(DescribeCompetition, CaseTable) {
  // Each row holds a name, a country id, a level and the international flag. The first name
  // carries a number suffix and a trailing space, so the expected names also show the cleaning.
  const LeagueMap leagues{{13, {"Premier League (2) ", 14, 1, false}}, {77, {"Nations Cup", 5, 1, true}}};
  LeagueMap world_league = leagues;
  // Only the country changes. Node 23 still sits under ENGL, yet its region turns from europe to
  // world, so the league row outweighs the parent.
  world_league[13].countryid = 83;
  LeagueMap with_341 = leagues;
  // Code 84 takes its name from this row when it exists. The row's zeros are not used: the answer
  // keeps country 83 and level 1.
  with_341[341] = {"Liga MX (3)", 0, 0, false};
  CompetitionTree tree = test_tree();
  CompetitionTree with_1927 = tree;
  // Id 1927 is a pre-season friendly only while the tree lacks it. Once it has a node, it is
  // described as an international competition named after its code.
  with_1927[1927] = {"C1927", 0, 3};

  struct Case {
    const char* what;
    std::int64_t id;
    // References to the maps built above, which must outlive the table.
    const CompetitionTree& tree;
    const LeagueMap& leagues;
    CompetitionInfo want;
  };
  // Without a known name the answer is "Giải " plus the code, and an id outside the tree gets its
  // code from the id itself, as 555 becomes C555. A stage is not climbed here: S1 under node 20 is
  // described as a plain cup, with nothing taken from the league above it. The same C13 is a
  // league under a country but continental, with no country or level, under a confederation.
  const std::vector<Case> cases = {
      {"CRTR", 10, tree, leagues, {"CRTR", "Pre-season", "friendly", "world", 0, 0}},
      {"1927 without node", 1927, tree, leagues, {"C1927", "Pre-season", "friendly", "world", 0, 0}},
      {"1927 with its node", 1927, with_1927, leagues, {"C1927", "Giải C1927", "international", "international", 0, 0}},
      {"C+13 reads 13", 20, tree, leagues, {"C+13", "Premier League", "league", "europe", 14, 1}},
      {"lone C", 21, tree, leagues, {"C", "Giải C", "cup", "europe", 14, 0}},
      {"stage S1", 22, tree, leagues, {"S1", "Giải S1", "cup", "world", 0, 0}},
      {"league under a country", 23, tree, leagues, {"C13", "Premier League", "league", "europe", 14, 1}},
      {"league of country 83", 23, tree, world_league, {"C13", "Premier League", "league", "world", 83, 1}},
      {"league under a confederation", 24, tree, leagues, {"C13", "Premier League", "continental", "world", 0, 0}},
      {"international flag", 31, tree, leagues, {"C77", "Nations Cup", "international", "international", 0, 0}},
      {"84 without 341", 25, tree, leagues, {"C84", "Liga MX Clausura", "league", "world", 83, 1}},
      {"84 with 341", 25, tree, with_341, {"C84", "Liga MX", "league", "world", 83, 1}},
      {"2136", 26, tree, leagues, {"C2136", "Giải C2136", "international", "international", 0, 0}},
      {"900", 27, tree, leagues, {"C900", "International Friendly", "friendly", "international", 0, 0}},
      {"absent id", 555, tree, leagues, {"C555", "Giải C555", "cup", "world", 0, 0}},
      {"Champions League", 28, tree, leagues, {"C223", "UEFA Champions League", "continental", "europe", 0, 0}},
      {"AFC Champions League", 29, tree, leagues, {"C3005", "AFC Champions League Elite", "continental", "world", 0, 0}},
      {"cup of a country code", 30, tree, leagues, {"C201", "FA Cup", "cup", "europe", 14, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe_competition(c.id, c.tree, c.leagues, {}), c.want) << c.what;
  }
  // The country nodes map wins over the country code of the parent.
  EXPECT_EQ(describe_competition(30, tree, leagues, {{2, 21}}).countryid, 21);
}

TEST(DescribeCompetition, NumbersRanksAndCountries) {
  // One sign may follow the C, but at least one digit must come next and nothing else after the
  // digits. The largest and smallest 64-bit values are read exactly; one past the largest gives no
  // number instead of wrapping round.
  for (const auto& [code, want] : std::vector<std::pair<const char*, std::optional<std::int64_t>>>{
           {"C13", 13}, {"C+13", 13}, {"C-0", 0}, {"C", std::nullopt}, {"C+", std::nullopt}, {"C-", std::nullopt},
           {"C12a", std::nullopt}, {"C 5", std::nullopt}, {"X13", std::nullopt},
           {"C9223372036854775807", INT64_MAX}, {"C9223372036854775808", std::nullopt},
           {"C-9223372036854775808", INT64_MIN}}) {
    EXPECT_EQ(competition_number(code), want) << code;
  }
  // Kinds are matched exactly: "League" with a capital is unknown and ranks last, at 5.
  const std::vector<std::pair<const char*, int>> ranks = {{"league", 0},       {"continental", 1}, {"cup", 2},
                                                          {"international", 3}, {"friendly", 4},    {"League", 5}};
  for (const auto& [kind, rank] : ranks) EXPECT_EQ(competition_kind_rank(kind), rank) << kind;
  // The European ids are not one run: 51 and 165 are in, while 52 and 166 right after them are
  // out.
  for (const auto& [id, european] : std::vector<std::pair<std::int64_t, bool>>{
           {51, true}, {52, false}, {165, true}, {166, false}, {208, true}, {219, true}, {0, false}, {-3, false}}) {
    EXPECT_EQ(is_european_country(id), european) << id;
  }
  EXPECT_TRUE(is_european_competition_name("UEFA Europa League"));
  // The words "Champions League" alone do not make a competition European.
  EXPECT_FALSE(is_european_competition_name("AFC Champions League Elite"));
  EXPECT_FALSE(is_european_competition_name("Copa Libertadores"));
}

TEST(DescribeCompetition, CleaningLeagueNames) {
  // The suffix goes only when it is a space and digits in brackets at the end, so "Liga(2)" and
  // "Liga ()" stay whole. Trailing spaces are trimmed, the no-break and ideographic ones included,
  // but leading spaces are kept. A name that is nothing but a suffix becomes empty.
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"Premier League (2) ", "Premier League"},
           {"Copa (Final)", "Copa (Final)"},
           {" (12)", ""},
           {"Serie A\u00a0\u3000", "Serie A"},
           {"  Liga", "  Liga"},
           {"Liga ()", "Liga ()"},
           {"Liga(2)", "Liga(2)"}}) {
    EXPECT_EQ(clean_competition_name(in), out) << in;
  }
}

TEST(DescribeCompetition, StageClimbsToItsCompetition) {
  // From 7 the climb goes to 6 and then to 5, where level 3 ends it.
  CompetitionTree tree = {{5, {"C13", 0, 3}}, {6, {"S1", 5, 4}}, {7, {"G1", 6, 5}}, {100, {"S1", 100, 4}},
                          {300, {"S1", -1, 4}}};
  // Ten stages, each the child of the next, so the chain is longer than the climb may be. From
  // 200, eight steps end at 208, one short of the last node. The limit also means that a loop of
  // parents cannot climb for ever.
  for (std::int64_t i = 0; i < 10; ++i) tree[200 + i] = {"S", 200 + i + 1, 4};
  EXPECT_EQ(competition_of_stage(7, tree), 5);
  EXPECT_EQ(competition_of_stage(5, tree), 5);
  EXPECT_EQ(competition_of_stage(100, tree), 100);  // its own parent
  EXPECT_EQ(competition_of_stage(300, tree), 300);  // no parent
  EXPECT_EQ(competition_of_stage(200, tree), 208);  // eight climbs, still a stage
  // An id without a node is returned unchanged.
  EXPECT_EQ(competition_of_stage(42, tree), 42);
  EXPECT_EQ(competition_of_stage(7, {}), 7);
}

TEST(DescribeCompetition, IdsByCount) {
  // Id 11 has no entry and counts as 0, which places it after the 3s but ahead of id 2 with -1.
  // Ids 4 and 7 tie at 3, so the smaller id goes first.
  const std::unordered_map<std::int64_t, std::int64_t> counts = {{7, 3}, {4, 3}, {9, 5}, {2, -1}};
  const auto less = [&](std::int64_t a, std::int64_t b) {
    // The callable picks the count out of the map's value; here the value is the count itself.
    return ids_by_count_less(counts, [](std::int64_t c) { return c; }, a, b);
  };
  std::vector<std::int64_t> ids = {7, 2, 4, 11, 9};
  std::sort(ids.begin(), ids.end(), less);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 4, 7, 11, 2}));
  ids = {5, 3};
  std::sort(ids.begin(), ids.end(), [](std::int64_t a, std::int64_t b) {
    // With no counts at all everything ties, and the ids alone give the order.
    return ids_by_count_less(std::unordered_map<std::int64_t, std::int64_t>{}, [](std::int64_t c) { return c; }, a, b);
  });
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 5}));
}

TEST(CompetitionWeight, Bands) {
  struct Case {
    const char* kind;
    const char* name;
    const char* region;
    std::int64_t country, level;
    // Matters for a first-level European league: ranks 1, 7, 15 and 30 give 1.0, 0.8, 0.65 and
    // 0.55, and no rank weighs the same as rank 30.
    std::optional<std::int64_t> rank;
    double want;
  };
  // Kind comes before name: a friendly weighs 0.0 even when called UEFA Champions League. Among
  // internationals, a qualifier or under-21 name pulls World Cup down from 1.4 to 0.8. "Euro2028"
  // counts as the championship because digits may follow the word, while "Eurovision" does not
  // because letters do.
  const std::vector<Case> cases = {
      {"continental", "UEFA Champions League", "europe", 0, 0, {}, 1.5},
      {"continental", "AFC Champions League Elite", "world", 0, 0, {}, 0.5},
      {"continental", "UEFA Europa League", "europe", 0, 0, {}, 1.0},
      {"continental", "UEFA Conference League", "europe", 0, 0, {}, 0.8},
      {"continental", "Copa Libertadores", "world", 0, 0, {}, 0.8},
      {"continental", "CONMEBOL Recopa", "world", 0, 0, {}, 0.5},
      {"international", "UEFA European Championship", "international", 0, 0, {}, 1.4},
      {"international", "EC Qualifiers", "international", 0, 0, {}, 0.8},
      {"international", "UEFA Nations League", "international", 0, 0, {}, 0.8},
      {"international", "EURO 2028", "international", 0, 0, {}, 1.4},
      {"international", "Euro2028", "international", 0, 0, {}, 1.4},
      {"international", "Eurovision Cup", "international", 0, 0, {}, 0.8},
      {"international", "World Cup Qualification", "international", 0, 0, {}, 0.8},
      {"international", "U21 World Cup", "international", 0, 0, {}, 0.8},
      {"international", "FIFA World Cup", "international", 0, 0, {}, 1.4},
      {"international", "Copa América", "international", 0, 0, {}, 1.4},
      {"international", "Men's International Cup", "international", 0, 0, {}, 0.8},
      {"league", "Premier League", "europe", 14, 1, 1, 1.0},
      {"league", "Premier League", "europe", 14, 1, 7, 0.8},
      {"league", "Premier League", "europe", 14, 1, 15, 0.65},
      {"league", "Premier League", "europe", 14, 1, 30, 0.55},
      {"league", "Premier League", "europe", 14, 1, {}, 0.55},
      {"league", "Second", "europe", 14, 2, 3, 0.5},
      {"league", "Third", "europe", 14, 3, 3, 0.2},
      {"cup", "FA Cup", "europe", 14, 0, 3, 0.5},
      {"league", "Série A", "world", 54, 1, {}, 0.5},
      {"league", "Série B", "world", 54, 2, {}, 0.25},
      {"league", "Liga MX", "world", 83, 1, {}, 0.4},
      {"cup", "Copa MX", "world", 83, 0, {}, 0.2},
      {"league", "Top", "europe", 165, 1, {}, 0.55},
      {"friendly", "UEFA Champions League", "europe", 0, 0, {}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(competition_weight(c.kind, c.name, c.region, c.country, c.level, c.rank), c.want)
        << c.kind << " " << c.name;
  }
  EXPECT_TRUE(is_euro_championship_name("euro"));
  // The é takes more than one byte in UTF-8, so the check before the word must know letters beyond
  // ASCII.
  EXPECT_FALSE(is_euro_championship_name("éeuro 2024"));  // one word with the letter before it
}

}  // namespace competitions_test
}  // namespace vnk::save
