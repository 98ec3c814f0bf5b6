/*
 * Checks the text form of a stored history in both directions. Most tests either parse a text and
 * look at the result, or format a history, compare the exact layout and parse it back to an equal
 * value. Records may be written as objects or as arrays of their fields in order, and the tables
 * of texts mark where the parser is lenient and where it refuses. Seasons can also pass through a
 * JSON value instead of text, with its own member order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "history/history_file.hpp"

using namespace vnk::app;

namespace {

// Lines given as (indent, text), joined with LF.
std::string lines(std::initializer_list<std::pair<int, std::string_view>> rows) {
  std::string out;
  for (const auto& [indent, text] : rows) {
    // The line feed goes in front of a row, so the result has none at its end and excerpts joined
    // together need their own.
    if (!out.empty()) out.push_back('\n');
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
  }
  return out;
}

// A history text with `seasons` holding the one season text given.
std::string with_season(std::string_view season) { return "{\"seasons\": [" + std::string(season) + "]}"; }

// Leaves out the six members that an object may omit. Other tests edit this text by position: they
// insert behind the opening brace and cut from user_totals to the end, so the brace has to stay
// first and user_totals last.
constexpr std::string_view kMinimalSeason =
    R"({"season_start": 2025, "season_label": "2025/26", "last_date": "2025-09-01", "final": false,)"
    R"( "champions": [], "ballon_dor_top3": [], "kopa_top3": [], "user_totals": {"app": 1, "goals": 2, "assists": 3}})";

// The minimal season's fields in order as an array of `n` elements.
std::string season_array(std::size_t n) {
  // Fourteen fields and one element too many, so `n` may be at most 15. Index 10 is
  // matches_played, 11 and 12 are the top scorer and top assist, and 13 is the totals.
  const std::vector<std::string> all = {"2025", "\"a\"", "\"b\"", "true", "null", "null", "[]", "[]", "[]", "[]",
                                        "0",    "null", "null", "[1, 2, 3]", "9"};
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + all[i];
  return out + "]";
}

}  // namespace

TEST(HistorySeason, WrittenAsTheFileLaysItOut) {
  StoredHistory h;
  SeasonSnapshot s;
  s.season_start = 2025;
  // A score set to the whole number 12 is written as 12.0, unlike the integer fields. It also
  // shows a filled list spread over lines while empty ones stay as [] on one line.
  s.ballon_dor_top3.push_back({"", "", 12});
  h.seasons.push_back(s);
  const std::string season = lines({{4, "{"},
                                    {6, R"("season_start": 2025,)"},
                                    {6, R"("season_label": "",)"},
                                    {6, R"("last_date": "",)"},
                                    {6, R"("final": false,)"},
                                    {6, R"("user_team": null,)"},
                                    {6, R"("user_position": null,)"},
                                    {6, R"("champions": [],)"},
                                    {6, R"("ballon_dor_top3": [)"},
                                    {8, "{"},
                                    {10, R"("name": "",)"},
                                    {10, R"("team": "",)"},
                                    {10, R"("points": 12.0)"},
                                    {8, "}"},
                                    {6, "],"},
                                    {6, R"("kopa_top3": [],)"},
                                    {6, R"("golden_shoe_top3": [],)"},
                                    {6, R"("matches_played": 0,)"},
                                    {6, R"("user_top_scorer": null,)"},
                                    {6, R"("user_top_assist": null,)"},
                                    {6, R"("user_totals": {)"},
                                    {8, R"("app": 0,)"},
                                    {8, R"("goals": 0,)"},
                                    {8, R"("assists": 0)"},
                                    {6, "}"},
                                    {4, "}"}});
  const std::string text = format_stored_history(h);
  // The season has neither a line feed nor a comma at its end, so the surrounding text supplies
  // them. The comma after the closing bracket is there because more members of the history follow.
  EXPECT_NE(text.find("  \"seasons\": [\n" + season + "\n  ],\n"), std::string::npos) << text;
  EXPECT_EQ(parse_stored_history(text).value(), h);
}

TEST(HistorySeason, MinimalObjectTakesDefaultsAndWritesEveryMember) {
  const auto h = parse_stored_history(with_season(kMinimalSeason)).value();
  ASSERT_EQ(h.seasons.size(), 1u);
  const SeasonSnapshot& s = h.seasons[0];
  EXPECT_TRUE(s.golden_shoe_top3.empty());
  EXPECT_EQ(s.matches_played, 0);
  // These four are optional, and leaving them out reads the same as null. They are nevertheless
  // written back as null rather than dropped.
  EXPECT_FALSE(s.user_team || s.user_position || s.user_top_scorer || s.user_top_assist);
  EXPECT_EQ(s.user_totals, (UserTotals{1, 2, 3}));
  const std::string text = format_stored_history(h);
  for (const char* member : {"\"user_team\": null", "\"user_position\": null", "\"golden_shoe_top3\": []",
                             "\"matches_played\": 0", "\"user_top_scorer\": null", "\"user_top_assist\": null"})
    EXPECT_NE(text.find(member), std::string::npos) << member;
}

TEST(HistorySeason, AcceptsAndRefuses) {
  // Puts the extra members in front of the minimal ones. The minimal season has none of the
  // optional members, so a single user_team is accepted and a second one is what makes the text
  // fail.
  const auto minimal_with = [](std::string_view extra) {
    std::string s(kMinimalSeason);
    s.insert(1, std::string(extra) + ", ");
    return with_season(s);
  };
  // Leaving a member out and giving it as null are different things: golden_shoe_top3 may be
  // missing but not null. Whole numbers must be written without a fraction, so 3.0 is refused for
  // matches_played while -3 passes. Unknown members are skipped, but their contents still have to
  // be valid JSON, as the trailing comma in [1,] shows. Nested records follow the same array rule
  // as seasons: a score of three fields is refused with two.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {with_season(season_array(14)), true},
      {with_season(season_array(13)), false},
      {with_season(season_array(11)), false},
      {with_season(season_array(10)), false},
      {with_season(season_array(9)), false},
      {with_season(season_array(15)), false},
      {minimal_with(R"("user_team": null)"), true},
      {minimal_with(R"("user_team": [5, "Đội"])"), true},
      {minimal_with(R"("user_team": null, "user_team": null)"), false},
      {minimal_with(R"("user_top_assist": null, "user_top_scorer": {"name": "A", "goals": 2})"), true},
      {minimal_with(R"("user_position": {"compobjid": 1, "name": "L", "pos": "1"})"), false},
      {minimal_with(R"("unknown": {"x": [1, {"y": null}]})"), true},
      {minimal_with(R"("unknown": {"x": [1,]})"), false},
      {minimal_with(R"("golden_shoe_top3": null)"), false},
      {minimal_with(R"("matches_played": 3.0)"), false},
      {minimal_with(R"("matches_played": -3)"), true},
      {with_season(R"({"season_start": 2147483648})"), false},
      {R"({"seasons": [[-1, "", "", false, null, null, [], [["A", "B", 1.5]], [], [], 0, null, null, [0, 0, 0]]]})",
       true},
      {R"({"seasons": [[-1, "", "", false, null, null, [], [["A", "B"]], [], [], 0, null, null, [0, 0, 0]]]})",
       false},
      {R"({"seasons": [[1, "", "", false, null, null, null, [], [], [], 0, null, null, [0, 0, 0]]]})", false},
      {R"({"seasons": [[1, "", "", false, null, null, [], [], [], [], 0, null, null, null]]})", false},
      {R"({"seasons": [[1, "", "", 0, null, null, [], [], [], [], 0, null, null, [0, 0, 0]]]})", false},
      {R"({"seasons": [[1, "", "", false, null, null, [[1, "L", null]], [], [], [], 0, null, null, [0, 0, 0]]]})",
       false},
      {R"({"seasons": {}})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_stored_history(c.text).has_value(), c.ok) << c.text;
  // The required field left out is the one named.
  std::string no_totals(kMinimalSeason);
  // Cuts from the comma before user_totals to the end of the text, closing brace included. The
  // brace is added again below, so the text stays valid JSON and lacks just that one field.
  no_totals.erase(no_totals.find(", \"user_totals\""));
  EXPECT_NE(parse_stored_history(with_season(no_totals + "}")).error().find("user_totals"), std::string::npos);
  // Ten elements end before matches_played at index 10, which has a default even in an array. The
  // error therefore gives 11, the position of user_top_scorer: it may be missing from an object
  // but not from an array.
  EXPECT_NE(parse_stored_history(with_season(season_array(10))).error().find("invalid length 11"), std::string::npos);
  // Thirteen elements lack just the totals, whose index is 13.
  EXPECT_NE(parse_stored_history(with_season(season_array(13))).error().find("invalid length 13"), std::string::npos);
}

TEST(HistorySeason, WholeRealsReadAndWriteWithAFraction) {
  // In the golden shoe entry the third element, 4, is the goals and stays an integer. The fourth,
  // 7, is the points and gains a fraction when written.
  const auto h =
      parse_stored_history(R"({"seasons": [[1, "", "", false, null, null, [], [["A", "B", 12]], [], )"
                           R"([["C", "D", 4, 7]], 0, null, null, [0, 0, 0]]]})")
          .value();
  EXPECT_EQ(h.seasons[0].ballon_dor_top3[0].points, 12.0);
  const std::string text = format_stored_history(h);
  EXPECT_NE(text.find("\"points\": 12.0"), std::string::npos);
  EXPECT_NE(text.find("\"points\": 7.0"), std::string::npos);
}

TEST(HistorySeason, AsAValueAndBack) {
  SeasonSnapshot s;
  s.season_start = 2026;
  s.final = true;
  s.user_team = HistoryTeamRef{9, "Đội 9"};
  s.golden_shoe_top3.push_back({"A", "B", 30, 60.5});
  // Dividing by zero gives infinity here, a score that JSON text has no number for.
  s.ballon_dor_top3.push_back({"A", "B", 1.0 / 0.0});
  const vnk::core::Json v = season_snapshot_to_value(s);
  // The value's members come out in alphabetical order, whereas the formatted text keeps the order
  // of the season's fields. The infinite score appears as null.
  EXPECT_EQ(v.dump(),
            R"({"ballon_dor_top3":[{"name":"A","points":null,"team":"B"}],"champions":[],"final":true,)"
            R"("golden_shoe_top3":[{"goals":30,"name":"A","points":60.5,"team":"B"}],"kopa_top3":[],)"
            R"("last_date":"","matches_played":0,"season_label":"","season_start":2026,"user_position":null,)"
            R"("user_team":{"name":"Đội 9","teamid":9},"user_top_assist":null,"user_top_scorer":null,)"
            R"("user_totals":{"app":0,"assists":0,"goals":0}})");
  // A score that is not finite does not read back.
  EXPECT_FALSE(parse_season_list(vnk::core::Json::array({v})).has_value());
  // With a finite score the same season survives the way through the value, so the score alone was
  // the reason for the refusal.
  s.ballon_dor_top3[0].points = 3.5;
  EXPECT_EQ(parse_season_list(vnk::core::Json::array({season_snapshot_to_value(s)})).value(),
            std::vector<SeasonSnapshot>{s});
}

TEST(HistoryText, EmptyHistoryAndOneGrowthPoint) {
  StoredHistory h;
  const std::string empty = lines({{0, "{"},
                                   {2, R"("career_key": "",)"},
                                   {2, R"("career_id": "",)"},
                                   {2, R"("seasons": [],)"},
                                   {2, R"("growth_by_player": {},)"},
                                   {2, R"("season_user_players": {})"},
                                   {0, "}"}});
  EXPECT_EQ(format_stored_history(h), empty);
  EXPECT_EQ(parse_stored_history(empty).value(), h);

  // Indexing the map creates the record for player 7 with an empty name and position, and both are
  // still written out.
  h.growth_by_player[7].points.push_back({"", 70, 80});
  const std::string excerpt = lines({{2, R"("growth_by_player": {)"},
                                     {4, R"("7": {)"},
                                     {6, R"("name": "",)"},
                                     {6, R"("position": "",)"},
                                     {6, R"("points": [)"},
                                     {8, "{"},
                                     {10, R"("date": "",)"},
                                     {10, R"("overall": 70,)"},
                                     {10, R"("potential": 80)"},
                                     {8, "}"},
                                     {6, "]"},
                                     {4, "}"},
                                     {2, "},"}});
  const std::string text = format_stored_history(h);
  // The history from before with the growth part exchanged. The pieces come without a line feed at
  // their ends, so one is put between them.
  EXPECT_EQ(text, lines({{0, "{"}, {2, R"("career_key": "",)"}, {2, R"("career_id": "",)"}, {2, R"("seasons": [],)"}}) +
                      "\n" + excerpt + "\n" + lines({{2, R"("season_user_players": {})"}, {0, "}"}}));
}

TEST(HistoryText, RoundTripOfAFullHistory) {
  StoredHistory h;
  h.career_key = "CmMgrC20250101";
  // Covers each kind of escape: quotes, a backslash, a tab with its short form and a control
  // character without one. The space behind \x01 is needed in the source, as it ends the
  // hexadecimal escape.
  h.career_id = "77|Đội \"Sao\" \\ \t\x01 Hà Nội";
  h.growth_by_player[-3] = {"Nguyễn \"Văn\"\tA\\", "ST", {{"2025-07-01", 60, 70}, {"2025-08-01", 61, 70}}};
  // The largest signed 64-bit number is a valid player key here. The keys of season_user_players
  // go up to 2147483647, the largest signed 32-bit number.
  h.growth_by_player[9223372036854775807LL] = {};
  h.growth_by_player[2] = {"", "", {}};
  h.season_user_players[-1] = {"2025-01-01", {{5, "Ê", 3, 1}}};
  h.season_user_players[2147483647] = {};
  SeasonSnapshot s;
  s.season_start = -7;
  s.user_position = UserPosition{-1, "Giải", 3};
  s.champions.push_back({4, "Cúp", "Đội"});
  s.user_top_scorer = TopScorerRef{"X", 4};
  s.user_top_assist = TopAssistRef{"Y", 2};
  s.kopa_top3.push_back({"K", "T", 0.1});
  // The same season twice is kept as two entries; seasons are a plain list and are not merged by
  // their start year.
  h.seasons = {s, s};
  const std::string text = format_stored_history(h);
  EXPECT_EQ(parse_stored_history(text).value(), h);
  EXPECT_LT(text.find("\"-3\""), text.find("\"2\""));
  // Letters outside ASCII are written as they are, while the quotes, the tab and the backslash are
  // escaped.
  EXPECT_NE(text.find(R"("Nguyễn \"Văn\"\tA\\")"), std::string::npos);
  EXPECT_NE(text.find(R"(\u0001)"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(HistoryText, AcceptsAndRefuses) {
  const std::string point = R"({"date": "d", "overall": 1, "potential": 2})";
  const auto growth = [&](std::string_view key, std::string_view value) {
    return R"({"growth_by_player": {")" + std::string(key) + "\": " + std::string(value) + "}}";
  };
  std::string deep;
  // With 128 brackets on each side, the array placed in an object's member makes 129 levels and is
  // refused. Cutting one bracket off both ends leaves 127, which with the object makes 128 and is
  // accepted.
  for (int i = 0; i < 128; ++i) deep += "[";
  deep += "1";
  for (int i = 0; i < 128; ++i) deep += "]";
  // The history itself may be an array of up to five members, and a shorter one takes defaults for
  // the rest, even []. Null, a byte order mark, or anything but white space around the text is
  // refused. Map keys must be the plain decimal form of the number, so 05, +5 and 5.0 all fail, as
  // does one above the key's range. A number for an integer field may have neither fraction nor
  // exponent: 70.0 and 7e1 are refused although both are whole.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {"[]", true},
      {" \t\r\n{}\r\n ", true},
      {R"({"x": [1, {"y": 2}], "z": null})", true},
      {R"(["k", "id"])", true},
      {R"({"season_user_players": {}, "growth_by_player": {}, "seasons": [], "career_id": "", "career_key": ""})",
       true},
      {"", false},
      {" ", false},
      {"null", false},
      {"\xEF\xBB\xBF{}", false},
      {"{} x", false},
      {"{},", false},
      {R"(["k", "id", [], {}, {}, 1])", false},
      {R"({"seasons": [], "seasons": []})", false},
      {R"({"career_id": null})", false},
      {R"({"career_id": 5})", false},
      {R"({"growth_by_player": null})", false},
      {R"({"growth_by_player": []})", false},
      {growth("5", "{}"), true},
      {growth("-3", "{}"), true},
      {growth("0", "{}"), true},
      {growth("2147483648", "{}"), true},
      {growth("05", "{}"), false},
      {growth(" 5", "{}"), false},
      {growth("5 ", "{}"), false},
      {growth("+5", "{}"), false},
      {growth("5.0", "{}"), false},
      {growth("x", "{}"), false},
      {growth("", "{}"), false},
      {growth("9223372036854775808", "{}"), false},
      {growth("5", R"({"points": null})"), false},
      {growth("5", R"({"points": [)" + point + "]}"), true},
      {growth("5", R"({"points": [{"date": "d", "overall": 1}]})"), false},
      {growth("5", R"({"points": [["d", 1]]})"), false},
      {growth("5", R"({"points": [["d", 1, 2]]})"), true},
      {growth("5", R"({"points": [["d", 70.0, 2]]})"), false},
      {growth("5", R"({"points": [["d", "70", 2]]})"), false},
      {growth("5", R"({"points": [["d", 7e1, 2]]})"), false},
      {R"({"season_user_players": {"2147483647": {}}})", true},
      {R"({"season_user_players": {"2147483648": {}}})", false},
      {R"({"season_user_players": {"1": {"players": [[1, "n", 2, 3]]}}})", true},
      {R"({"season_user_players": {"1": {"players": [[1, "n", 2]]}}})", false},
      {R"({"season_user_players": {"1": {"players": [["n", 1, 2, 3]]}}})", false},
      {"{\"career_key\": \"\xff\"}", false},
      {std::string(129, '[') + std::string(129, ']'), false},
      {R"({"x": )" + deep + "}", false},
      {R"({"x": )" + deep.substr(1, deep.size() - 2) + "}", true},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_stored_history(c.text).has_value(), c.ok) << c.text;
}

TEST(HistoryText, RepeatedMapKeyKeepsTheLaterRecordAndKeysAreOrdered) {
  // A key repeated inside a map replaces the earlier record, unlike a repeated member such as
  // seasons, which makes the whole text fail. Four entries thus leave three players.
  const auto h = parse_stored_history(
                     R"({"growth_by_player": {"10": {}, "5": {"name": "first"}, "-3": {}, "5": {"name": "second"}}})")
                     .value();
  ASSERT_EQ(h.growth_by_player.size(), 3u);
  EXPECT_EQ(h.growth_by_player.at(5).name, "second");
  const std::string text = format_stored_history(h);
  EXPECT_LT(text.find("\"-3\""), text.find("\"5\""));
  // Keys are ordered as numbers; compared as text, "10" would come before "5".
  EXPECT_LT(text.find("\"5\""), text.find("\"10\""));
  // The earlier record must still be well-formed.
  EXPECT_FALSE(parse_stored_history(R"({"growth_by_player": {"5": {"name": 1}, "5": {}}})").has_value());
}
