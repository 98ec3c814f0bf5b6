// The analyze_save command: the settings-folder check, the edited names of the squad files,
// the user's squad for the history and the answer's top level; then the real program over
// the loopback host.
#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "career/analyze.hpp"
#include "career/award_xml.hpp"
#include "history/history_file.hpp"
#include "app_parts.hpp"
#include "program/app_state.hpp"
#include "command_call.hpp"
#include "program/commands.hpp"
#include "fake_machine.hpp"
#include "support/fake_game_image.hpp"
#include "support/loopback_program.hpp"
#include "support/recording_shell.hpp"
#include "support/synthetic_save.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/save.hpp"

using namespace vnk;
using namespace vnk::app;

namespace analyze_app_test {

namespace fs = std::filesystem;
using fixtures::answer_error;

// Later expectations rest on these counts. The 300 players are the 300 directory rows, the 360
// links run past the players and wrap round to the first rows, and the 24 teams put every 24th
// link in team 1. Change them only together with UserSquadRowsForTheHistory and the directory
// sizes. The edited first name reaches the tests through the squad file, as in "Ten0 Ho0".
test::SyntheticSaveOptions small_career(std::string edited_first_name = "Ten") {
  test::SyntheticSaveOptions o;
  o.players = 300;
  o.team_player_links = 360;
  o.teams = 24;
  o.leagues = 3;
  o.edited_first_name = std::move(edited_first_name);
  return o;
}

// Made once per test program: the generator is the slow part of these tests.
const test::SyntheticSave& career() {
  static const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), small_career());
  return s;
}
// A month later in the same career: the same identity in the header.
const test::SyntheticSave& later_career() {
  static const test::SyntheticSave s =
      test::make_synthetic_save(save::embedded_file("data/meta.json"), test::later_save_options(small_career()));
  return s;
}
// Keeps one save per first name, as each takes the slow generator. The returned reference stays
// valid when other names are added later, because a std::map does not move its elements on
// insertion.
const test::SyntheticSave& career_with_names(const std::string& first_name) {
  static std::map<std::string, test::SyntheticSave> made;
  auto it = made.find(first_name);
  if (it == made.end()) {
    it = made.emplace(first_name, test::make_synthetic_save(save::embedded_file("data/meta.json"), small_career(first_name)))
             .first;
  }
  return it->second;
}

// Compared as a whole vector, so a missing, an extra or a misplaced key fails. The names stand in
// alphabetical order; a new member of the answer has to be put in at its sorted place.
const std::vector<std::string> kAnswerKeys = {
    "awards",   "career",  "club",   "club_coefficients", "directory", "directory_teams", "discipline",
    "generated", "history", "leagues", "nation_coefficients", "prospects", "save", "scorers_by_league",
    "scorers_world", "team_of_week", "top_players", "user_growth", "user_team"};

std::vector<std::string> top_keys(const core::Json& j) {
  std::vector<std::string> out;
  for (const auto& [k, v] : j.items()) out.push_back(k);
  return out;
}

// The base's state, shell and machine are constructed before app, which is built from them and
// holds a pointer to the machine, and they are destroyed after it. The settings folder lies below
// the scratch root and carries the FC 27 name, the edition these tests use until they set a pack
// for another one.
struct AnalyzeHarness : fixtures::AppParts {
  App app{state, shell, Services{&platform::system_command_starter(), &machine}};
  fs::path settings = env.root() / "EA SPORTS FC 27" / "settings";

  AnalyzeHarness() { fs::create_directories(settings); }
  // Creates the parent folders first, so a test can name a place that does not exist yet, such as
  // a subfolder or the FC 26 settings folder.
  fs::path put(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(core::write_file(file, bytes).has_value());
    return file;
  }
  Answer analyze(const std::string& path) {
    return fixtures::call_command(app, "analyze_save", core::Json{{"path", path}});
  }
  // For calls that have to succeed: an error is recorded with its text as a test failure and null
  // JSON comes back. Each use runs the whole command again, so it sees files changed since the
  // last one.
  core::Json ok(const std::string& path) {
    auto a = analyze(path);
    EXPECT_TRUE(a.has_value()) << (a ? "" : a.error());
    return a ? *core::parse_json_strict(*a) : core::Json();
  }
};

TEST(AnalyzeSave, OnlyFilesDirectlyInTheSettingsFolder) {
  AnalyzeHarness h;
  const fs::path save = h.put(h.settings / "CmMgrC01", career().save);
  h.put(h.settings / "sub" / "CmMgrC01", career().save);
  h.put(h.env.root() / "other" / "CmMgrC01", career().save);
  // The files in "sub" and "other" exist, so their refusal comes from the place and not from a
  // missing file. The last path leads back to the good save in the settings folder and is refused
  // all the same: ".." is not resolved in the caller's favour.
  for (const std::string& outside : {core::path_text(h.settings / "sub" / "CmMgrC01"), std::string("CmMgrC01"),
                                     core::path_text(h.env.root() / "other" / "CmMgrC01"),
                                     core::path_text(h.settings / "sub" / ".." / "CmMgrC01")}) {
    EXPECT_EQ(answer_error(h.analyze(outside)), kSaveOutsideSettingsText) << outside;
  }
  // The same file named with repeated separators and "." passes.
  const core::Json j = h.ok(core::path_text(h.settings) + "//./CmMgrC01");
  EXPECT_EQ(j["save"]["title"], "Synthetic career");
  EXPECT_EQ(h.ok(core::path_text(save))["save"], j["save"]);
}

TEST(AnalyzeSave, AnswerHasItsNineteenMembers) {
  AnalyzeHarness h;
  const fs::path save = h.put(h.settings / "CmMgrC01", career().save);
  auto text = h.analyze(core::path_text(save));
  ASSERT_TRUE(text.has_value()) << text.error();
  // Looked at as raw text, since a parsed value need not show the order in which the members were
  // written.
  EXPECT_TRUE(text->starts_with(R"({"awards":[)")) << text->substr(0, 40);
  const core::Json j = *core::parse_json_strict(*text);
  EXPECT_EQ(top_keys(j), kAnswerKeys);
  EXPECT_EQ(j["career"].size(), 13u);
  EXPECT_EQ(j["club"].size(), 19u);
  EXPECT_EQ(j["club"]["teamid"], 1);
  EXPECT_EQ(j["history"]["career_key"], "CmMgrC01");
  EXPECT_EQ(j["user_team"], core::Json({{"teamid", 1}, {"name", "Đội 1"}}));
  EXPECT_EQ(j["save"]["decompressed_len"], career().payload_size);
  EXPECT_EQ(j["leagues"].size(), 4u);
  EXPECT_FALSE(j["scorers_world"].empty());
  EXPECT_EQ(j["directory"].size(), 300u);
  EXPECT_EQ(j["generated"].size(), 12u);

  // The answer's text is written directly; it is what the answer's value prints.
  auto result = analyze_career_save(h.state, h.app.services, core::path_text(save));
  ASSERT_TRUE(result.has_value());
  // Two ways lead to the same bytes: the command's direct text writer and the JSON value printed
  // compactly. A member added to one of them has to be added to the other, or this comparison
  // fails.
  EXPECT_EQ(*text, core::json_compact(save_analysis_json(*result)));
  result->history = core::Json{{"seasons", core::Json::array()}};
  // A row with quotes, a line feed, letters outside ASCII, a negative number and an empty string,
  // so the direct writer has to escape and print these just as the JSON printer does.
  result->analysis.directory.push_back({"Tên \"lạ\"\n", "2005-01-02", -3, 0, 1, 2, 3, ""});
  EXPECT_EQ(save_analysis_text(*result), core::json_compact(save_analysis_json(*result)));
  // The list with no rows is a case of its own for a writer that puts separators between rows by
  // hand.
  result->analysis.directory.clear();
  EXPECT_EQ(save_analysis_text(*result), core::json_compact(save_analysis_json(*result)));
}

TEST(AnalyzeSave, ReadsTheGameOnlyForTheNewestFc27Save) {
  AnalyzeHarness h;
  // The game's career is the save's: its live data reach the career summary.
  save::LiveCareerInput game = test::fake_game_career();
  game.user_teamid = career().user_teamid;
  // Process id 100 is used here and in the process list below; it ties the fake memory to the
  // running FC27.exe.
  test::add_fake_game(h.fake.memory, 100, test::layout_of(game));
  h.fake.processes.entries = {{100, "FC27.exe"}};
  const auto reads = [&] { return h.fake.memory.counters().reads.load(); };
  const fs::path older = h.put(h.settings / "CmMgrC01", career().save);
  EXPECT_EQ(h.ok(core::path_text(older))["career"]["live"], true);
  EXPECT_GT(reads(), 0);  // the newest save

  const fs::path newest = h.put(h.settings / "CmMgrC02", career().save);
  // Sets the times an hour apart by hand, because two files written one after the other may get
  // the same time on a file system with coarse stamps.
  fs::last_write_time(older, fs::last_write_time(newest) - std::chrono::hours(1));
  // The counter only grows, so a call that leaves the game alone shows as an unchanged count, not
  // as zero.
  int before = reads();
  EXPECT_EQ(h.ok(core::path_text(older))["career"]["live"], false);
  EXPECT_EQ(reads(), before);

  auto pack = std::make_shared<launch::PackInfo>();
  pack->game = core::GameEdition::Fc26;
  h.state.current_pack_slot.set(pack);
  // The only save in its folder, hence the newest there, and the fake game is still running: the
  // pack's edition is the one thing left that can keep the command from reading memory.
  const fs::path fc26 = h.put(h.env.root() / "EA SPORTS FC 26" / "settings" / "CmMgrC01", career().save);
  before = reads();
  h.ok(core::path_text(fc26));
  EXPECT_EQ(reads(), before);
}

TEST(AnalyzeSave, WithoutTheSeasonSectionNoSeasonSummary) {
  AnalyzeHarness h;
  test::SyntheticSaveOptions o = small_career();
  o.mecf = false;
  const fs::path with = h.put(h.settings / "CmMgrC01", career().save);
  const fs::path without = h.put(h.settings / "CmMgrC02", test::make_synthetic_save(save::embedded_file("data/meta.json"), o).save);
  // The save with a season goes first, so a history of this career is already stored when the
  // other one is analysed. In the opposite order a null history would prove nothing about finding
  // it by identity.
  core::Json a = h.ok(core::path_text(with));
  core::Json b = h.ok(core::path_text(without));
  EXPECT_TRUE(a["career"].is_object());
  EXPECT_TRUE(b["career"].is_null());
  EXPECT_TRUE(a["club"].is_object());
  EXPECT_TRUE(b["club"].is_null());
  // Without a season nothing is kept, not even the history of the same career found by its
  // identity.
  EXPECT_TRUE(a["history"].is_object());
  EXPECT_TRUE(b["history"].is_null());
  // The season date of the summary moves the prospects' floor and the new arrivals; the rest
  // is the same.
  for (const char* key : {"career", "club", "prospects", "generated", "save", "history"}) {
    a.erase(key);
    b.erase(key);
  }
  // Six of the nineteen members are erased on both sides; the other thirteen have to be equal.
  EXPECT_EQ(a, b);
  // Two empty answers would be equal too, so the lists that need no season must also hold
  // something.
  EXPECT_FALSE(b["leagues"].empty());
  EXPECT_FALSE(b["directory"].empty());
}

TEST(AnalyzeSave, AwardLayoutOnlyForFc27TheNewestSaveAndAHistory) {
  AnalyzeHarness h;
  const fs::path le = h.env.root() / "le_data";
  fs::create_directories(le);
  // The registry value leads the command to the Live Editor data folder; the award layout is
  // expected below it.
  h.fake.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 27", "Data Dir", le.string());
  const fs::path award = award_xml_path(le);
  const fs::path older = h.put(h.settings / "CmMgrC01", career().save);
  const fs::path newest = h.put(h.settings / "CmMgrC02", career().save);
  fs::last_write_time(older, fs::last_write_time(newest) - std::chrono::hours(1));
  // A history is there and the edition is right, so only the age of the save can be what stops the
  // layout here.
  EXPECT_TRUE(h.ok(core::path_text(older))["history"].is_object());
  EXPECT_FALSE(fs::exists(award));

  // The newest save, but one whose name keeps no history.
  const fs::path unnamed = h.put(h.settings / "CmMgrC_3", career().save);
  EXPECT_TRUE(h.ok(core::path_text(unnamed))["history"].is_null());
  EXPECT_FALSE(fs::exists(award));
  // Written last, this save counted as the newest. With it gone, CmMgrC02 is the newest again for
  // the next step.
  fs::remove(unnamed);

  EXPECT_TRUE(h.ok(core::path_text(newest))["history"].is_object());
  EXPECT_TRUE(fs::is_regular_file(award));
  // Removed so that a layout found at the end could only come from the FC 26 call.
  fs::remove(award);

  auto pack = std::make_shared<launch::PackInfo>();
  pack->game = core::GameEdition::Fc26;
  h.state.current_pack_slot.set(pack);
  const fs::path fc26 = h.put(h.env.root() / "EA SPORTS FC 26" / "settings" / "CmMgrC04", career().save);
  // This save has no FC 26 season; its stored history is answered as it is.
  h.put(h.env.app_data() / "career_history" / "CmMgrC04.json", "{}");
  EXPECT_TRUE(h.ok(core::path_text(fc26))["history"].is_object());
  EXPECT_FALSE(fs::exists(award));
}

TEST(AnalyzeSave, UnreadableSave) {
  AnalyzeHarness h;
  // Begins like a save and then breaks off, so the failure comes from reading the content and not
  // from the folder check.
  const fs::path bad = h.put(h.settings / "CmMgrC01", "FBCHUNKS but no more");
  const std::string error = answer_error(h.analyze(core::path_text(bad)));
  EXPECT_TRUE(error.starts_with(kSaveUnreadablePrefix)) << error;
  // Longer than the bare prefix: a reason has to follow it.
  EXPECT_GT(error.size(), kSaveUnreadablePrefix.size());
  // A file that does not exist passes the folder check, which looks at the path, and fails with
  // the same prefix as a broken one.
  EXPECT_EQ(answer_error(h.analyze(core::path_text(h.settings / "CmMgrC02"))).substr(0, kSaveUnreadablePrefix.size()),
            kSaveUnreadablePrefix);
}

#ifndef _WIN32
// A FIFO or a device named like a save is refused at once, so it keeps no pool thread, and a
// good save beside it (and beside a FIFO named like a squad file) is analysed as ever.
TEST(AnalyzeSave, AFifoOrADeviceIsRefusedAtOnceAndTheNextSaveIsAnalysed) {
  AnalyzeHarness h;
  const fs::path save = h.put(h.settings / "CmMgrC01", career().save);
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
  // does here. A plain open would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo((h.settings / "CmMgrC02").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((h.settings / "Squads20991231000000").c_str(), 0644), 0);
  // The link leads to a device that gives bytes without end, so reading it to the end would never
  // finish.
  fs::create_symlink("/dev/zero", h.settings / "CmMgrC03");
  for (const char* name : {"CmMgrC02", "Squads20991231000000", "CmMgrC03"}) {
    const std::string error = answer_error(h.analyze(core::path_text(h.settings / name)));
    // One message for all three names, the text for errno 22, also for the one that is named like
    // a squad file and not like a career.
    EXPECT_EQ(error, std::string(kSaveUnreadablePrefix) + "lỗi đọc file: Invalid argument (os error 22)") << name;
  }
  EXPECT_EQ(h.ok(core::path_text(save))["save"]["title"], "Synthetic career");
}
#endif

TEST(AnalyzeSave, EditedNamesOfTheSettingsFolderWin) {
  AnalyzeHarness h;
  const fs::path save = h.put(h.settings / "CmMgrC01", career().save);
  // The same career with another edited first name in its squad file, so the name in the answer
  // tells which file was used.
  const fs::path pack_squad = h.put(h.env.root() / "pack" / "squads1", career_with_names("Goi").squad_files[0]);
  auto pack = std::make_shared<launch::PackInfo>();
  pack->root = h.env.root() / "pack";
  pack->squads = {pack_squad};
  h.state.current_pack_slot.set(pack);
  // Analyses the save anew at each call and takes the name from the first directory row, so every
  // file put down in between can have its effect.
  const auto first_name = [&] { return h.ok(core::path_text(save))["directory"][0][1]; };
  EXPECT_EQ(first_name(), "Goi0 Ho0");
  h.put(h.settings / "Squads20260101", career_with_names("Moi").squad_files[0]);
  EXPECT_EQ(first_name(), "Moi0 Ho0");
  h.put(h.settings / "Squads_broken", "not a squad file");  // a newer unreadable file: skipped
  // The name falls back to the pack's file, not to the readable Squads20260101 that still lies
  // beside the broken one.
  EXPECT_EQ(first_name(), "Goi0 Ho0");
}

TEST(AnalyzeSave, UserSquadRowsForTheHistory) {
  fixtures::ScopedAppFolders env;
  const fs::path file = env.root() / "CmMgrC01";
  ASSERT_TRUE(core::write_file(file, career().save).has_value());
  auto save = save::read_career_save(file, core::GameEdition::Fc27);
  ASSERT_TRUE(save.has_value());
  const save::NameResolver names = save::new_name_resolver(core::GameEdition::Fc27);
  const auto rows = user_squad_rows(*save, save::UserTeam{1, "Đội 1"}, names);
  // Team 1 holds rows 0, 24, ..., 288 (links k = row), 12 and 36 (links 312 and 336) and the
  // generated rows 291, 294 and 297.
  ASSERT_EQ(rows.size(), 13u + 2 + 3);
  // Highest overall first, equal ones by rising player id. The second comparison is strict, so a
  // player listed twice in a row fails as well.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(rows[i - 1].overall > rows[i].overall ||
                (rows[i - 1].overall == rows[i].overall && rows[i - 1].playerid < rows[i].playerid));
  }
  EXPECT_FALSE(rows[0].name.empty());
  EXPECT_FALSE(rows[0].position.empty());
  // No user team, or an id outside the 24 teams, gives an empty list and not an error.
  EXPECT_TRUE(user_squad_rows(*save, std::nullopt, names).empty());
  EXPECT_TRUE(user_squad_rows(*save, save::UserTeam{999, ""}, names).empty());
}

// The built program itself, which has to exist before the loopback test is run.
const fs::path kExe = fs::path(VNK_BINARY_DIR) / "app" / "vantora";

TEST(AnalyzeSave, OverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  const fs::path settings = env.root() / "EA SPORTS FC 27" / "settings";
  fs::create_directories(settings);
  ASSERT_TRUE(core::write_file(settings / "CmMgrC20260715", career().save).has_value());
  ASSERT_TRUE(core::write_file(settings / "Squads20260715", career().squad_files[0]).has_value());
  const fs::path le = env.root() / "le_data";
  fs::create_directories(le);
  // The program runs as its own process and cannot see a fake registry inside the test. The entry
  // goes into a file instead, whose path is handed over in VNK_REGISTRY_FILE.
  ASSERT_TRUE(core::write_file(env.root() / "registry.json",
                               core::Json{{"HKLM\\SOFTWARE\\Live Editor\\FC 27", {{"Data Dir", le.string()}}}}.dump())
                  .has_value());
  test::LoopbackProgram p(kExe, env.root(),
                          {{"VNK_PACK", ""}, {"VNK_REGISTRY_FILE", (env.root() / "registry.json").string()}});
  ASSERT_TRUE(p.started()) << p.address();

  auto listed = p.call("list_saves");
  ASSERT_EQ(listed.status, 200) << listed.body;
  const core::Json list = *core::parse_json_strict(listed.body);
  // The squad file in the same folder is not listed as a save.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["title"], "Synthetic career");

  // Uses the path just as list_saves gave it, so the two commands have to agree on how a path is
  // written.
  auto analysed = p.call("analyze_save", core::Json{{"path", list[0]["path"]}}.dump());
  ASSERT_EQ(analysed.status, 200) << analysed.body.substr(0, 300);
  const core::Json j = *core::parse_json_strict(analysed.body);
  EXPECT_EQ(top_keys(j), kAnswerKeys);
  ASSERT_FALSE(j["leagues"].empty());
  EXPECT_FALSE(j["leagues"][0]["rows"].empty());
  EXPECT_FALSE(j["scorers_world"].empty());
  EXPECT_FALSE(j["scorers_by_league"].empty());
  EXPECT_EQ(j["directory"].size(), 300u);
  EXPECT_EQ(j["directory"][0][1], "Ten0 Ho0");  // the settings folder's squad file

  // The season summary: competitions in kind order, the user's table first, filled leaders,
  // ranked award lists and the formula.
  const core::Json& c = j["career"];
  ASSERT_EQ(c.size(), 13u);
  EXPECT_EQ(c["user_teamid"], 1);
  std::vector<std::string> kinds;
  for (const auto& comp : c["competitions"]) kinds.push_back(comp["kind"]);
  EXPECT_EQ(kinds.front(), "league");
  // Ranks a kind by its place in the list. Kinds may be absent or repeat side by side; one that is
  // not in the list ranks after "friendly".
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(), [](const std::string& a, const std::string& b) {
    const std::vector<std::string> order = {"league", "continental", "cup", "international", "friendly"};
    return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
  }));
  ASSERT_FALSE(c["standings"].empty());
  bool user_row = false;
  for (const auto& row : c["standings"][0]["rows"]) user_row = user_row || row["is_user"].get<bool>();
  EXPECT_TRUE(user_row);
  for (const char* list : {"goals", "assists", "avg_rating", "motm", "clean_sheets"}) {
    EXPECT_FALSE(c["leaders"][list].empty()) << list;
  }
  for (const char* list : {"ballon_dor", "kopa", "golden_shoe"}) {
    ASSERT_FALSE(c[list].empty()) << list;
    EXPECT_EQ(c[list][0]["rank"], 1) << list;
  }
  // The length in bytes, not in characters, so nearly every edit of the formula's wording changes
  // it and has to be followed here.
  EXPECT_EQ(c["formula"].get<std::string>().size(), 1123u);
  EXPECT_FALSE(c["player_stats"].empty());

  // The club panels: every member, the league row, five results, the next match against a
  // known opponent, the squad's fitness and injuries, money, manager, board and trophies.
  const core::Json& club = j["club"];
  ASSERT_EQ(club.size(), 19u);
  EXPECT_TRUE(club["league"]["position"].is_number());
  EXPECT_TRUE(club["league"]["total_rounds"].is_number());
  EXPECT_EQ(club["form"].size(), 5u);
  ASSERT_TRUE(club["next_match"].is_object());
  EXPECT_FALSE(club["next_match"]["opp_form"].empty());
  EXPECT_TRUE(club["compare"]["them"].is_object());
  EXPECT_TRUE(club["opp_style"].is_object());
  EXPECT_EQ(club["opp_key_players"].size(), 3u);
  EXPECT_FALSE(club["fitness"]["players"].empty());
  ASSERT_FALSE(club["injuries"].empty());
  EXPECT_EQ(club["injuries_source"], "save");
  EXPECT_FALSE(club["finance"]["prize"].empty());
  EXPECT_TRUE(club["manager"]["seasons"].is_number());
  EXPECT_FALSE(club["board"]["objectives"].empty());
  EXPECT_FALSE(club["trophy_shelf"].empty());

  // The career's history: one season, the squad's growth, the club's records, and its file.
  const core::Json& history = j["history"];
  EXPECT_EQ(history["career_key"], "CmMgrC20260715");
  EXPECT_EQ(history["seasons"].size(), 1u);
  ASSERT_FALSE(history["growth"].empty());
  EXPECT_EQ(history["growth"][0]["points"].size(), 1u);
  EXPECT_FALSE(history["club_records"]["apps"].empty());
  const fs::path history_dir = env.app_data() / "career_history";
  auto stored = core::read_file(history_dir / "CmMgrC20260715.json");
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(parse_stored_history(*stored).has_value());
  // The award layout is written for the newest save, and left alone when it is the same.
  const fs::path award = le / "mods" / "legacy" / "data" / "ui" / "layout" / "library" / "vnkAwardsLibrary.xml";
  ASSERT_TRUE(fs::is_regular_file(award));
  // Sets the time back an hour, so that a rewrite would show even where the file clock is coarse.
  const auto written_at = fs::last_write_time(award) - std::chrono::hours(1);
  fs::last_write_time(award, written_at);
  auto again = p.call("analyze_save", core::Json{{"path", list[0]["path"]}}.dump());
  ASSERT_EQ(again.status, 200);
  // Analysing the same save a second time replaces its season and does not add another.
  EXPECT_EQ(core::parse_json_strict(again.body)->at("history")["seasons"].size(), 1u);
  EXPECT_EQ(fs::last_write_time(award), written_at);

  // A later save of the same career continues its history under its own name.
  const fs::path later = settings / "CmMgrC20260815";
  ASSERT_TRUE(core::write_file(later, later_career().save).has_value());
  auto continued = p.call("analyze_save", core::Json{{"path", core::path_text(later)}}.dump());
  ASSERT_EQ(continued.status, 200) << continued.body.substr(0, 300);
  const core::Json next = core::parse_json_strict(continued.body)->at("history");
  EXPECT_EQ(next["career_key"], "CmMgrC20260815");
  // One point carried over from the first save and one from the later save make two.
  EXPECT_EQ(next["growth"][0]["points"].size(), 2u);
  EXPECT_TRUE(fs::is_regular_file(history_dir / "CmMgrC20260815.json"));
  // Compared byte for byte: neither the second analysis of the first save nor the later save's
  // continuation has changed the first history file.
  EXPECT_EQ(core::read_file(history_dir / "CmMgrC20260715.json"), stored);

  // A history file that does not read is set aside; the answer still carries a history.
  ASSERT_TRUE(core::write_file(history_dir / "CmMgrC20260715.json", "{\"seasons\": [").has_value());
  auto repaired = p.call("analyze_save", core::Json{{"path", list[0]["path"]}}.dump());
  ASSERT_EQ(repaired.status, 200);
  EXPECT_TRUE(core::parse_json_strict(repaired.body)->at("history").is_object());
  // The unreadable bytes are kept under the added ".bad", so nothing the user had is lost.
  EXPECT_EQ(core::read_file(history_dir / "CmMgrC20260715.json.bad"), "{\"seasons\": [");

  // No file lies at this path, yet the error is the one for the folder and not the one for an
  // unreadable save: the place is checked before the file is opened.
  const std::string outside = core::path_text(env.root() / "CmMgrC20260715");
  auto refused = p.call("analyze_save", core::Json{{"path", outside}}.dump());
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(core::parse_json_strict(refused.body)->at("error"), kSaveOutsideSettingsText);
  // The answer to this call is not looked at; the exit code 0 is what shows a regular end.
  p.call("exit_app");
  EXPECT_EQ(p.wait_exit(), 0);
}

}  // namespace analyze_app_test
