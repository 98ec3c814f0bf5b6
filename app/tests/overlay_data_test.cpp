// The panel's data: the shaping of a career summary by hand-made rows, then the whole
// builder over save files, the command and the game's memory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_parts.hpp"
#include "command_call.hpp"
#include "overlay/overlay_data.hpp"
#include "support/fake_game_image.hpp"
#include "support/synthetic_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::app {
namespace {

namespace fs = std::filesystem;
using save::PlayerStatRow;

// Checks the panel's JSON in two stages. The shaping tests hand a CareerSummary made of small rows
// to overlay_data_json, so that each sorting, cutting and rounding rule can be worked out by hand.
// The later tests put synthetic saves into a temporary settings folder and go through
// build_overlay_data or the overlay_snapshot command, which pick a save, read it and may add the
// running game's data. Club 1 is the user's in the hand-made rows, and names carry the player id,
// so an expected list of names shows the order directly.
constexpr std::int64_t kUser = 1;
constexpr std::int64_t kLeague = 20;

// Makes a row without ratings or match awards; tests that need those set them afterwards. The user
// flag follows from the team, so it cannot disagree with it.
PlayerStatRow stat(std::int64_t id, std::int64_t team, std::int64_t comp, std::int64_t app, std::int64_t goals,
                   std::int64_t assists = 0) {
  PlayerStatRow r;
  r.playerid = id, r.teamid = team, r.compobjid = comp, r.app = app, r.goals = goals, r.assists = assists;
  r.name = "P" + std::to_string(id);
  r.team = "T" + std::to_string(team);
  r.position = "ST";
  r.is_user_team = team == kUser;
  return r;
}

// The second row is the user's or club 6's, under the same label "Tu", so the id and flag tell the
// two forms apart and the name does not.
save::StandingsTable table(std::int64_t comp, bool with_user) {
  save::StandingsTable t{.compobjid = comp, .name = "L" + std::to_string(comp), .played = 12, .total = 380};
  t.rows.push_back({.pos = 1, .teamid = 5, .team = "T5", .p = 3, .w = 2, .d = 1, .gf = 9, .ga = 2, .gd = 7, .pts = 7});
  t.rows.push_back({.pos = 2, .teamid = with_user ? kUser : 6, .team = "Tu", .p = 3, .w = 1, .d = 1, .l = 1, .gd = 0,
                    .pts = 4, .is_user = with_user});
  return t;
}

// Keeps the order of the rows, which is what most callers compare.
std::vector<std::string> names_of(const core::Json& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r["name"]);
  return out;
}

TEST(OverlayShaping, LeagueIsTheUsersTableAndItsLeadersOnly) {
  save::CareerSummary c;
  c.user_teamid = kUser;
  // The user's table is second on purpose: picking the first one would give L10 and P5.
  c.standings = {table(10, false), table(kLeague, true)};
  c.player_stats = {stat(1, 3, kLeague, 10, 5), stat(2, 4, kLeague, 8, 5, 1), stat(3, 4, kLeague, 8, 5, 3),
                    stat(4, kUser, kLeague, 9, 0, 7), stat(5, 3, 10, 1, 30, 30)};
  // Ten equal rows with one goal and one assist each, more than enough to overfill both lists.
  for (int i = 0; i < 10; ++i) c.player_stats.push_back(stat(100 + i, 7, kLeague, 20, 1, 1));
  core::Json j = overlay_data_json(c, save::UserTeam{kUser, "Đội 1"});

  EXPECT_EQ(j["league"], core::Json::parse(R"({"name":"L20","played":12,"total":380,"rows":[
    {"d":1,"gd":7,"is_user":false,"l":0,"p":3,"pos":1,"pts":7,"team":"T5","w":2},
    {"d":1,"gd":0,"is_user":true,"l":1,"p":3,"pos":2,"pts":4,"team":"Tu","w":1}]})"));
  // Goals, then fewer appearances, then more assists; other competitions and zeros left out.
  EXPECT_EQ(names_of(j["scorers"]), (std::vector<std::string>{"P3", "P2", "P1", "P100", "P101", "P102", "P103", "P104",
                                                                 "P105", "P106"}));
  EXPECT_EQ(j["scorers"][0], core::Json::parse(R"({"app":8,"is_user":false,"name":"P3","team":"T4","value":5})"));
  // Assists stop at five where scorers stop at ten. P2 and P100 have one assist each, and P2 leads
  // with 8 appearances against 20. P1 has no assist and is left out.
  EXPECT_EQ(names_of(j["assists"]), (std::vector<std::string>{"P4", "P3", "P2", "P100", "P101"}));
  EXPECT_EQ(j["assists"][0]["is_user"], true);
  EXPECT_EQ(j["assists"][0]["value"], 7);

  // No table holds the user's club: the first table and its competition's leaders.
  c.standings = {table(10, false), table(kLeague, false)};
  j = overlay_data_json(c, save::UserTeam{kUser, "Đội 1"});
  EXPECT_EQ(j["league"]["name"], "L10");
  // P5 is the one player with rows in competition 10, so the leaders follow the table that was
  // chosen.
  EXPECT_EQ(names_of(j["scorers"]), std::vector<std::string>{"P5"});

  c.standings.clear();
  // An empty club name stays an empty string; null is kept for having no club at all.
  j = overlay_data_json(c, save::UserTeam{kUser, ""});
  EXPECT_TRUE(j["league"].is_null());
  EXPECT_TRUE(j["scorers"].empty());
  EXPECT_TRUE(j["assists"].empty());
  EXPECT_EQ(j["team"], "");
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // All eleven keys are present even with no standings and no players, so the page can rely on
  // them.
  EXPECT_EQ(keys, (std::vector<std::string>{"assists", "ballon", "date", "golden_shoe", "kopa", "league", "live",
                                            "my_team", "scorers", "season", "team"}));
}

TEST(OverlayShaping, SquadTotalsOverOfficialMatches) {
  save::CareerSummary c;
  c.user_teamid = kUser;
  c.competitions = {{.compobjid = kLeague, .kind = "league"}, {.compobjid = 30, .kind = "cup"},
                    {.compobjid = 99, .kind = "friendly"}, {.compobjid = 98, .kind = "Friendly"}};
  // P7 has four rows that must merge into one. Appearances are 2 + 1 + 1 = 4 and goals 1 + 2 + 0 =
  // 3, with the friendly's five of each left out.
  PlayerStatRow league = stat(7, kUser, kLeague, 2, 1, 1);
  league.avg_rating = 7.0, league.rated_app = 2, league.motm = 1;
  PlayerStatRow cup = stat(7, kUser, 30, 1, 2);
  cup.avg_rating = 8.0, cup.rated_app = 1, cup.position = "CF";
  PlayerStatRow friendly = stat(7, kUser, 99, 5, 5);
  PlayerStatRow unlisted = stat(7, kUser, 40, 1, 0);  // a competition the list lacks counts
  PlayerStatRow unrated = stat(8, kUser, kLeague, 30, 0);
  // A rating with no rated appearance has no weight, so P8 gets null and nothing is divided by
  // zero.
  unrated.avg_rating = 6.5;  // with no rated appearance
  // Player 9 belongs to another club; with 40 appearances he would lead the list if clubs were not
  // checked.
  c.player_stats = {league, cup, friendly, unlisted, unrated, stat(9, 2, kLeague, 40, 9), stat(10, kUser, 98, 1, 0)};
  // 30 more players, 28 of them with one appearance and no goal: the cut keeps the lowest ids.
  for (int i = 0; i < 30; ++i) c.player_stats.push_back(stat(200 - i, kUser, kLeague, i < 2 ? 3 : 1, 0));
  core::Json j = overlay_data_json(c, save::UserTeam{kUser, "Đội 1"});
  ASSERT_EQ(j["my_team"].size(), 26u);
  EXPECT_EQ(j["my_team"][0], core::Json::parse(R"({"app":30,"assists":0,"avg_rating":null,"goals":0,"motm":0,
                                                    "name":"P8","pos":"ST"})"));
  EXPECT_EQ(j["my_team"][1]["name"], "P7");
  // The average is weighted by rated appearances: (7.0 * 2 + 8.0 * 1) / 3 = 7.33. The unlisted
  // competition adds an appearance but no rating, so the divisor is 3 and not 4.
  EXPECT_EQ(j["my_team"][1], core::Json::parse(R"({"app":4,"assists":1,"avg_rating":7.33,"goals":3,"motm":1,
                                                    "name":"P7","pos":"ST"})"));
  EXPECT_EQ(names_of(j["my_team"])[2], "P199");  // equal appearances and goals: by player id
  EXPECT_EQ(names_of(j["my_team"])[3], "P200");
  EXPECT_EQ(names_of(j["my_team"])[4], "P10");  // "Friendly" is not "friendly"
  EXPECT_EQ(names_of(j["my_team"])[5], "P171");
  // Of 33 players 26 stay. After P8, P7, P199, P200 and P10 there is room for 21 more, which are
  // P171 to P191.
  EXPECT_EQ(names_of(j["my_team"])[25], "P191");

  // Without a user club nothing is the user's.
  c.user_teamid.reset();
  // The rows still carry their user flag, yet the squad is empty: without a club the flag alone
  // does not count.
  j = overlay_data_json(c, std::nullopt);
  EXPECT_TRUE(j["my_team"].empty());
  EXPECT_TRUE(j["team"].is_null());
}

TEST(OverlayShaping, AwardRowsCutAndRounded) {
  const double inf = std::numeric_limits<double>::infinity();
  save::CareerSummary c;
  c.user_teamid = kUser;
  c.date = "2026-08-01";
  c.season_label = "2026/27";
  c.live = true;
  // One of the four belongs to the user's club. The points of 12.25 must come out as 12.3, while
  // the rating of 7.125 passes unrounded.
  for (int i = 0; i < 4; ++i)
    c.ballon_dor.push_back({.rank = std::uint64_t(i + 1), .name = "B" + std::to_string(i), .teamid = i == 1 ? kUser : 3,
                            .age = 24, .position = "CM", .points = 12.25, .avg_rating = 7.125});
  // JSON has no form for infinity or NaN, so both must become null, the same as the rating that is
  // unset below.
  c.ballon_dor[3].points = inf;
  c.ballon_dor[3].avg_rating = std::nan("");
  c.ballon_dor[2].avg_rating.reset();
  // Twelve Kopa rows are cut to five, and the eleven Golden Shoe rows below to ten.
  for (int i = 0; i < 12; ++i) c.kopa.push_back({.rank = std::uint64_t(i + 1), .name = "K" + std::to_string(i)});
  for (int i = 0; i < 11; ++i)
    c.golden_shoe.push_back({.rank = std::uint64_t(i + 1), .name = "G" + std::to_string(i), .teamid = kUser,
                             .league = "L", .goals = 20 - i, .factor = 2.0, .points = 40.05});
  c.golden_shoe[0].factor = std::nan("");
  core::Json j = overlay_data_json(c, save::UserTeam{kUser, "Đội 1"});

  ASSERT_EQ(j["ballon"].size(), 4u);
  EXPECT_EQ(j["ballon"][0], core::Json::parse(R"({"age":24,"app":0,"assists":0,"avg_rating":7.125,"goals":0,
      "is_user":false,"name":"B0","points":12.3,"position":"CM","rank":1,"team":""})"));
  EXPECT_EQ(j["ballon"][1]["is_user"], true);
  EXPECT_TRUE(j["ballon"][2]["avg_rating"].is_null());
  EXPECT_TRUE(j["ballon"][3]["avg_rating"].is_null());
  EXPECT_TRUE(j["ballon"][3]["points"].is_null());
  EXPECT_EQ(names_of(j["kopa"]), (std::vector<std::string>{"K0", "K1", "K2", "K3", "K4"}));
  ASSERT_EQ(j["golden_shoe"].size(), 10u);
  EXPECT_EQ(j["golden_shoe"][0], core::Json::parse(R"({"factor":null,"goals":20,"is_user":true,"league":"L",
      "name":"G0","points":40.1,"rank":1,"team":""})"));
  EXPECT_EQ(j["golden_shoe"][1]["factor"], 2.0);
  // Compares the written text too, so a rounding that left stray digits after 12.3 would fail.
  EXPECT_EQ(core::json_compact(j["ballon"][0]["points"]), "12.3");
  EXPECT_EQ(j["date"], "2026-08-01");
  EXPECT_EQ(j["season"], "2026/27");
  EXPECT_EQ(j["live"], true);
}

// ---- the builder over files ----

const test::SyntheticSave& career() {
  // Built at the first call and then shared by the tests, which read it without changing it.
  static const test::SyntheticSave s = [] {
    test::SyntheticSaveOptions o;
    o.players = 300, o.team_player_links = 360, o.teams = 24, o.leagues = 3;
    return test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  }();
  return s;
}

struct OverlayDataHarness : fixtures::AppParts {
  App app{state, shell, Services{&platform::system_command_starter(), &machine}};
  // Names the folder without creating it, so a test can begin with no settings folder; put()
  // creates it when needed.
  fs::path settings = env.root() / "EA SPORTS FC 27" / "settings";

  // A failed write fails the test but does not stop it, and the path comes back either way.
  fs::path put(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(core::write_file(file, bytes).has_value());
    return file;
  }
  // Returns "<ok>" on success, so comparing with an error text fails clearly when the build went
  // through.
  std::string error() {
    auto r = build_overlay_data(state, app.services);
    return r ? "<ok>" : r.error();
  }
};

TEST(OverlayData, ErrorTexts) {
  OverlayDataHarness h;
  EXPECT_EQ(h.error(), "Chưa có save Career.");  // no settings folder
  // Sound contents under names that do not count: the lower-case name is not taken for a career
  // save, and a squad file is no career either.
  h.put(h.settings / "cmmgrc01", career().save);
  h.put(h.settings / "Squads01", career().squad_files.at(0));
  EXPECT_EQ(h.error(), "Chưa có save Career.");
  EXPECT_EQ(fixtures::answer_error(fixtures::call_command(h.app, "overlay_snapshot")), "Chưa có save Career.");

  // The newest save is damaged: its error, the sound older one is not used.
  const fs::path older = h.put(h.settings / "CmMgrC01", career().save);
  // Both name forms, CmMgrC and CmPlyrC, count as career saves, so the damaged one is a candidate
  // and wins by its time.
  const fs::path newest = h.put(h.settings / "CmPlyrC02", "not a save");
  fs::last_write_time(older, fs::last_write_time(newest) - std::chrono::hours(1));
  EXPECT_TRUE(h.error().starts_with("Không đọc được save: ")) << h.error();
  // The fixed opening must be followed by some detail of what went wrong.
  EXPECT_GT(h.error().size(), std::string_view("Không đọc được save: ").size());

  test::SyntheticSaveOptions no_season;
  no_season.mecf = false;
  // Overwriting the damaged save gives it a fresh time, so it stays the newest. It can now be read
  // but holds no career figures, which has an error of its own.
  h.put(newest, test::make_synthetic_save(save::embedded_file("data/meta.json"), no_season).save);
  EXPECT_EQ(h.error(), "Save này chưa có số liệu Career.");
}

TEST(OverlayData, SnapshotOfTheNewestCareerAndTheGamesLiveData) {
  OverlayDataHarness h;
  h.put(h.settings / "CmMgrC01", career().save);
  for (std::size_t i = 0; i < career().squad_files.size(); ++i)
    h.put(h.settings / ("Squads0" + std::to_string(i)), career().squad_files[i]);

  auto a = fixtures::call_command(h.app, "overlay_snapshot");
  ASSERT_TRUE(a) << a.error();
  const core::Json j = *core::parse_json_strict(*a);
  EXPECT_EQ(j.size(), 11u);
  // No game is listed yet, so the figures come from the save alone.
  EXPECT_EQ(j["live"], false);
  EXPECT_EQ(j["team"], "Đội 1");
  EXPECT_FALSE(j["league"].is_null());
  EXPECT_FALSE(j["my_team"].empty());
  EXPECT_FALSE(j["scorers"].empty());
  // The command's text parses to exactly what the builder returns for the same folder.
  EXPECT_EQ(j, *build_overlay_data(h.state, h.app.services));

  // The running game's career is the save's: every call reads it.
  save::LiveCareerInput game = test::fake_game_career();
  // The fake game takes the save's club, so that its data belongs to the career in the save.
  game.user_teamid = career().user_teamid;
  test::add_fake_game(h.fake.memory, 100, test::layout_of(game));
  h.fake.processes.entries = {{100, "FC27.exe"}};
  // The count is never reset, so later checks compare it with an earlier value.
  const auto reads = [&] { return h.fake.memory.counters().reads.load(); };
  auto live = build_overlay_data(h.state, h.app.services);
  ASSERT_TRUE(live) << live.error();
  EXPECT_EQ((*live)["live"], true);
  EXPECT_EQ((*live)["date"], "2026-08-01");
  EXPECT_GT(reads(), 0);

  // FC 26 never reads the game's memory.
  auto pack = std::make_shared<launch::PackInfo>();
  // The pack's edition sends the builder to the FC 26 folder, hence the save written there below.
  // The FC 27 process stays listed, so an unchanged read count shows that the edition decides.
  pack->game = core::GameEdition::Fc26;
  h.state.current_pack_slot.set(pack);
  h.put(h.env.root() / "EA SPORTS FC 26" / "settings" / "CmMgrC01", career().save);
  const int before = reads();
  auto fc26 = build_overlay_data(h.state, h.app.services);
  // An error is accepted here as well; the read count below is what must hold in both cases.
  if (fc26) EXPECT_EQ((*fc26)["live"], false);
  EXPECT_EQ(reads(), before);
}

}  // namespace
}  // namespace vnk::app
