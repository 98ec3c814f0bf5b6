// The career history store: which saves keep a history, loading, adoption by identity, setting
// aside a file that does not read, writing, and the answer's growth rows and club records.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "history/history.hpp"
#include "history_fixtures.hpp"
#include "support/save_writer.hpp"
#include "support/temp_dir.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;

namespace history_store_test {

namespace fs = std::filesystem;
using history_fixtures::analysis_of;
using history_fixtures::summary;

// The defaults give the save the identity that the tests below expect, "4242|Sự nghiệp": the
// career number, a bar, then the name.
std::string save_bytes(std::string name = "Sự nghiệp", std::uint32_t number = 4242,
                       std::optional<std::uint32_t> again = std::nullopt) {
  test::CareerSaveDef def;
  def.career_name = std::move(name);
  def.career_number = number;
  def.career_number_again = again;
  return test::write_career_save(def);
}

// ASSERT_TRUE needs a function that returns void. When the write fails it leaves put alone, so the
// calling test carries on with its next line.
void put(const fs::path& file, std::string_view bytes) { ASSERT_TRUE(core::write_file(file, bytes).has_value()); }

// A history of the career `id` holding one closed season that began in `start`.
std::string history_text(std::string id, std::int32_t start) {
  StoredHistory h;
  h.career_id = std::move(id);
  // The date lies before every analysis date used in these tests, and the appearance set below
  // gives the season data, so a merge does not take it for an empty one.
  SeasonSnapshot s{start, "", "2000-01-01", true};
  s.user_totals.app = 1;
  h.seasons.push_back(s);
  return format_stored_history(h);
}

// Keeps the order of the answer, so the expectations also check that the newest season comes
// first.
std::vector<std::int64_t> season_starts(const core::Json& value) {
  std::vector<std::int64_t> out;
  for (const auto& s : value["seasons"]) out.push_back(s["season_start"]);
  return out;
}

// A scratch folder with the store's folder inside it, and the lines logged by the updates. The
// store's folder is there from the start, so a test can put histories in it before the first
// update.
struct Store {
  test::ScratchDir dir;
  // Built from dir, so dir has to be declared first: members are initialised in the order of their
  // declaration.
  fs::path history = dir / "career_history";
  std::vector<std::string> logged;
  Store() { fs::create_directories(history); }
  std::optional<core::Json> update(const fs::path& save, const save::CareerAnalysis& a,
                                   const std::vector<save::UserSquadEntry>& squad = {}) {
    // The line comes as a view, so it is copied into a string that lasts until the test looks at
    // it.
    return update_career_history(history, core::path_text(save), a, squad,
                                 [this](std::string_view line) { logged.emplace_back(line); });
  }
  // For tests where the analysis itself does not matter: season 2026 with one table, two matches
  // played by both of its clubs and one appearance, which is enough for the season to be kept.
  std::optional<core::Json> update(const fs::path& save) {
    return update(save, analysis_of(summary(2026, "2026-09-01", {{10, 2}}, 1)));
  }
};

// The stem becomes the name of the JSON file. One ".sav" is cut off, and what is left is refused
// if it is empty or holds a space, an underscore, a hyphen, a letter outside ASCII or another dot:
// "a.b.sav" leaves "a.b", which still has a dot.
TEST(HistoryStore, StemOfTheSave) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"CmMgrC20260715", "CmMgrC20260715"}, {"Career1.sav", "Career1"}, {"Career 1", std::nullopt},
      {"Career_1", std::nullopt},          {"Career-1", std::nullopt}, {"Cảr1", std::nullopt},
      {"a.b.sav", std::nullopt},           {".sav", std::nullopt},     {"", std::nullopt}};
  for (const auto& [name, stem] : cases) EXPECT_EQ(history_stem(fs::path("/x") / name), stem) << name;
}

TEST(HistoryStore, FirstAnalysisWritesTheFileAndLaterOnesContinueIt) {
  Store s;
  const fs::path save = s.dir / "CmMgrC01";
  put(save, save_bytes());
  const std::vector<save::UserSquadEntry> squad = {{"An", "ST", 7, 70, 80}};
  auto first = s.update(save, analysis_of(summary(2026, "2026-09-01", {{10, 2}}, 1)), squad);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["career_key"], "CmMgrC01");
  auto text = core::read_file(s.history / "CmMgrC01.json");
  ASSERT_TRUE(text);
  auto stored = parse_stored_history(*text);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->career_id, "4242|Sự nghiệp");
  // The answer has to equal the one built from the file read back, so nothing in it may be missing
  // from what was written.
  EXPECT_EQ(*first, history_value(*stored, squad));
  // A later season and a later date: the file of the first update is continued, which gives two
  // seasons, and player 7 gets a second growth point beside that of 2026-09-01.
  auto second = s.update(save, analysis_of(summary(2027, "2027-08-01", {{10, 1}}, 1)), squad);
  ASSERT_TRUE(second);
  EXPECT_EQ(season_starts(*second), (std::vector<std::int64_t>{2027, 2026}));
  EXPECT_EQ((*second)["growth"][0]["points"].size(), 2u);
  // The temporary file must not outlive a write that succeeded.
  EXPECT_FALSE(fs::exists(s.history / "CmMgrC01.json.tmp"));

  // A save whose name is refused keeps nothing.
  const fs::path refused = s.dir / "Cm_01";
  put(refused, save_bytes());
  EXPECT_FALSE(s.update(refused));
  EXPECT_FALSE(fs::exists(s.history / "Cm_01.json"));
}

TEST(HistoryStore, AdoptsTheNewestHistoryOfTheSameCareer) {
  Store s;
  const std::string id = "4242|Sự nghiệp";
  // The epoch of the file clock differs between platforms, so these are not calendar times; the
  // test depends just on their differences.
  const auto at = [](int seconds) { return fs::file_time_type(std::chrono::seconds(1'700'000'000 + seconds)); };
  // Name, content and age of each candidate. C, D, E and F are newer than B and G, so each would
  // win if it were not passed over: C for its other career, D for the upper-case extension, E for
  // its ".tmp" ending and F because it does not parse.
  const std::vector<std::tuple<const char*, std::string, int>> files = {
      {"A.json", history_text(id, 2001), 10},        {"B.json", history_text(id, 2002), 20},
      {"C.json", history_text("1|Khác", 2003), 30},   {"D.JSON", history_text(id, 2004), 30},
      {"E.json.tmp", history_text(id, 2005), 30},    {"F.json", "{ hỏng", 30},
      {"G.json", history_text(id, 2007), 20}};
  for (const auto& [name, text, time] : files) {
    put(s.history / name, text);
    // Set after the content is written, since writing would move the time again.
    fs::last_write_time(s.history / name, at(time));
  }
  // CmMgrC09 has no history of its own yet, which is what makes the store look for one to adopt.
  const fs::path save = s.dir / "CmMgrC09";
  put(save, save_bytes());
  auto value = s.update(save);
  ASSERT_TRUE(value);
  // B and G share the newest time: the greater name wins.
  EXPECT_EQ(season_starts(*value), (std::vector<std::int64_t>{2026, 2007}));
  // Adoption copies: the file of the other save keeps its content and its time. Nor is the
  // unreadable F.json set aside or logged, since it is not this save's own history.
  EXPECT_EQ(*core::read_file(s.history / "G.json"), history_text(id, 2007));
  EXPECT_EQ(fs::last_write_time(s.history / "G.json"), at(20));
  EXPECT_TRUE(s.logged.empty());

  // Without an identity nothing is adopted.
  const fs::path anonymous = s.dir / "CmMgrC10";
  put(anonymous, save_bytes("", 0));
  EXPECT_EQ(season_starts(*s.update(anonymous)), (std::vector<std::int64_t>{2026}));
}

TEST(HistoryStore, AFileThatDoesNotReadIsSetAsideAndTheCareerGoesOn) {
  Store s;
  const fs::path save = s.dir / "CmMgrC01";
  put(save, save_bytes());
  // Another save of the same career, there to be adopted once the broken file is out of the way.
  put(s.history / "Other.json", history_text("4242|Sự nghiệp", 2001));
  put(s.history / "CmMgrC01.json.bad", "earlier");
  // This is well-formed JSON, so it is the null in place of the season list that makes the parse
  // fail, not the syntax.
  const std::string broken = "{\"career_key\": \"CmMgrC01\", \"seasons\": null}";
  put(s.history / "CmMgrC01.json", broken);
  auto value = s.update(save);
  ASSERT_TRUE(value);
  // Season 2001 can come from Other.json alone: after setting its own file aside, the store goes
  // on as if the save had no history and adopts one.
  EXPECT_EQ(season_starts(*value), (std::vector<std::int64_t>{2026, 2001}));
  // A copy set aside earlier is not overwritten; the new one takes the next free name, counting
  // from 2.
  EXPECT_EQ(*core::read_file(s.history / "CmMgrC01.json.bad"), "earlier");
  EXPECT_EQ(*core::read_file(s.history / "CmMgrC01.json.bad-2"), broken);
  EXPECT_TRUE(parse_stored_history(*core::read_file(s.history / "CmMgrC01.json")));
  ASSERT_EQ(s.logged.size(), 1u);
  EXPECT_EQ(s.logged[0], "Lịch sử career CmMgrC01.json không đọc được, đã cất sang CmMgrC01.json.bad-2");
}

TEST(HistoryStore, WithoutASeasonNothingIsWritten) {
  Store s;
  const fs::path save = s.dir / "CmMgrC01";
  put(save, save_bytes());
  save::CareerAnalysis no_season;
  put(s.history / "Other.json", history_text("4242|Sự nghiệp", 2001));
  // There is a history to adopt, yet without a season in the analysis there is no answer and no
  // new file.
  EXPECT_FALSE(s.update(save, no_season));
  EXPECT_FALSE(fs::exists(s.history / "CmMgrC01.json"));

  const std::string text = history_text("", 2003);
  put(s.history / "CmMgrC01.json", text);
  auto value = s.update(save, no_season);
  ASSERT_TRUE(value);
  // The stored text carries no key, so the key in the answer comes from the name of the save. The
  // file keeps its old text, which the last check confirms.
  EXPECT_EQ((*value)["career_key"], "CmMgrC01");
  EXPECT_EQ(season_starts(*value), (std::vector<std::int64_t>{2003}));
  EXPECT_EQ(*core::read_file(s.history / "CmMgrC01.json"), text);
}

TEST(HistoryStore, FailuresLeaveTheOldFileWhole) {
  Store s;
  const fs::path save = s.dir / "CmMgrC01";
  put(save, save_bytes());
  const std::string text = history_text("4242|Sự nghiệp", 2003);
  // The new text is written under the temporary name first, so a failure there happens before this
  // file is touched.
  put(s.history / "CmMgrC01.json", text);
  // A folder with something in it stands at the temporary name: it is not removed.
  fs::create_directories(s.history / "CmMgrC01.json.tmp" / "inside");
  EXPECT_FALSE(s.update(save));
  EXPECT_EQ(*core::read_file(s.history / "CmMgrC01.json"), text);
  EXPECT_TRUE(fs::is_directory(s.history / "CmMgrC01.json.tmp" / "inside"));

  // A history that exists but cannot be read is left alone.
  const fs::path other = s.dir / "CmMgrC02";
  put(other, save_bytes());
  // A folder in place of the file makes the read itself fail. That differs from text that does not
  // parse: nothing is set aside, nothing is logged and the update gives no answer.
  fs::create_directory(s.history / "CmMgrC02.json");
  EXPECT_FALSE(s.update(other));
  EXPECT_TRUE(fs::is_directory(s.history / "CmMgrC02.json"));
  EXPECT_TRUE(s.logged.empty());
}

#ifndef _WIN32
// What stands at the temporary name is a leftover: it goes by itself, never followed, and the
// history is written; the career does not stay without history.
TEST(HistoryStore, ALeftoverAtTheTemporaryNameGoesAndTheHistoryIsWritten) {
  Store s;
  const fs::path save = s.dir / "CmMgrC01";
  put(save, save_bytes());
  put(s.dir / "target", "kept");
  const fs::path temporary = s.history / "CmMgrC01.json.tmp";
  // Each case plants its leftover just before its own update, because all of them use the same
  // name. The name is free again when the next case starts, since the update before it has to
  // clear it.
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a file", [&] { fs::create_symlink(s.dir / "target", temporary); }},
      {"a link to nowhere", [&] { fs::create_symlink(s.dir / "nowhere", temporary); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(temporary.c_str(), 0644), 0); }},
      {"an empty folder", [&] { fs::create_directory(temporary); }},
      {"a file", [&] { put(temporary, "cut short"); }},
  };
  for (const Case& c : cases) {
    c.plant();
    auto value = s.update(save);
    ASSERT_TRUE(value) << c.what;
    EXPECT_EQ((*value)["career_key"], "CmMgrC01") << c.what;
    // A failed read becomes an empty text, which ends in the parse check below with the name of
    // the case instead of reading from an empty result.
    auto stored = parse_stored_history(core::read_file(s.history / "CmMgrC01.json").value_or(""));
    ASSERT_TRUE(stored) << c.what;
    EXPECT_EQ(stored->career_key, "CmMgrC01");
    // Looks at the name itself. A plain exists() follows links and would report a link to nowhere
    // as absent even if it were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.what;
    // Writing through the first link would have changed this file, and writing through the second
    // would have created "nowhere".
    EXPECT_EQ(*core::read_file(s.dir / "target"), "kept") << c.what;
    EXPECT_FALSE(fs::exists(s.dir / "nowhere")) << c.what;
  }
}
#endif

TEST(HistoryStore, GrowthRowsAndClubRecords) {
  StoredHistory h;
  // Player 3 has one point, player 4 an entry without points and player 5 two points, to show
  // which of them get a growth row.
  h.growth_by_player[3].points = {{"2026-01-01", 60, 70}};
  h.growth_by_player[4] = {"Cũ", "GK", {}};
  h.growth_by_player[5].points = {{"2026-01-01", 61, 71}, {"2026-02-01", 62, 72}};
  // The older season is filled last, yet the names expected below are those of 2026, so the order
  // of filling does not decide them.
  for (std::int32_t season : {2026, 2025}) {
    StoredSeasonPlayers& e = h.season_user_players[season];
    for (std::int64_t id = 1; id <= 16; ++id)
      e.players.push_back({id, fmt::format("{} {}", season, id), id % 4, id == 3 ? 0 : id % 3});
  }
  // Growth rows follow this order, 5 before 3, and take name and position from here, as the stored
  // entries of both have none. Player 4 has no points and player 9 no entry, so neither gets a
  // row.
  const std::vector<save::UserSquadEntry> squad = {{"Năm", "ST", 5, 62, 72}, {"Ba", "CB", 3, 60, 70},
                                                   {"Bốn", "GK", 4, 50, 50}, {"Chín", "LB", 9, 1, 1}};
  const core::Json v = history_value(h, squad);
  ASSERT_EQ(v["growth"].size(), 2u);
  EXPECT_EQ(v["growth"][0], core::Json({{"playerid", 5},
                                        {"name", "Năm"},
                                        {"position", "ST"},
                                        {"points",
                                         {{{"date", "2026-01-01"}, {"overall", 61}, {"potential", 71}},
                                          {{"date", "2026-02-01"}, {"overall", 62}, {"potential", 72}}}}}));
  EXPECT_EQ(v["growth"][1]["name"], "Ba");
  // Joins a record list as "playerid:value:name " in the order of the answer, so that one
  // comparison checks order, length and content.
  const auto rows = [&](const char* list) {
    std::string out;
    for (const auto& r : v["club_records"][list])
      out += fmt::format("{}:{}:{} ", r["playerid"].get<int>(), r["value"].get<int>(), r["name"].get<std::string>());
    return out;
  };
  // Appearances 2 * (id % 4), goals 2 * (id % 3) but none for player 3; the first ten by
  // value, then id; names from the squad, else from the later season.
  EXPECT_EQ(rows("apps"), "3:6:Ba 7:6:2026 7 11:6:2026 11 15:6:2026 15 2:4:2026 2 6:4:2026 6 10:4:2026 10 "
                          "14:4:2026 14 1:2:2026 1 5:2:Năm ");
  // Player 16 also has 2 goals, one in each season, but is eleventh by id and falls off the list.
  EXPECT_EQ(rows("goals"), "2:4:2026 2 5:4:Năm 8:4:2026 8 11:4:2026 11 14:4:2026 14 1:2:2026 1 4:2:Bốn "
                           "7:2:2026 7 10:2:2026 10 13:2:2026 13 ");
  // Growth, club records, key and seasons: a history without seasons still gives all four, the
  // seasons as an empty array.
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v["career_key"], "");
  EXPECT_EQ(v["seasons"], core::Json::array());
}

}  // namespace history_store_test
