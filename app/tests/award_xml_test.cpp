// The award layout for Live Editor: the exact file, the choice of each panel's winner,
// names shortened and escaped, and when the file is (not) written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "career/award_xml.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

using namespace vnk;
using namespace vnk::app;
namespace fs = std::filesystem;

namespace {

// Lines given as (tabs, text), each ended by CR LF.
std::string crlf_lines(std::initializer_list<std::pair<int, std::string_view>> rows) {
  std::string out;
  // The views are copied into strings, so the caller's temporaries need to live only until the
  // call returns.
  for (const auto& [tabs, text] : rows) out += std::string(static_cast<std::size_t>(tabs), '\t') + std::string(text) + "\r\n";
  return out;
}

// The expected text of one award panel. The key appears twice, in the group's id and in the icon's
// name after "VNK_". Nothing is escaped here, so a caller passes winner names as they must stand
// in the file, such as "Shoe &amp; &lt;Co&gt;".
std::string group(std::string_view key, std::string_view award, std::string_view winner, std::string_view info) {
  const std::string k(key);
  // Gives only the opening tag. The align lines and the closing tag follow as rows of their own in
  // the list below.
  const auto text = [&](std::string_view id, std::string_view value, std::string_view height, std::string_view format) {
    return "<data ID=\"" + std::string(id) + "\" TYPE=\"text\" PARAM=\"" + std::string(value) +
           "\" WIDTH=\"320\" HEIGHT=\"" + std::string(height) + "\" ALIGN=\"left\" FORMAT=\"" + std::string(format) +
           "\" TRANSLATE=\"FALSE\">";
  };
  const std::string dimmed = "FONT_LABEL_S|COLOR_TEXT_DATA_PANE_DIMMED||COLOR_TEXT_DATA_PANE_DIMMED";
  const std::string label = text("awardLabel", award, "32", dimmed);
  const std::string win = text("awardWinner", winner, "36", "FONT_SUBHEADER_M|COLOR_TEXT_DATA_PANE||COLOR_TEXT_DATA_PANE");
  const std::string inf = text("awardInfo", info, "32", dimmed);
  const std::string id = "<group id=\"vnkAward" + k + "\">";
  const std::string icon = "<data ID=\"awardIcon\" TYPE=\"asset\" PATH=\"careerHub/previewTiles\" PARAM=\"VNK_" + k +
                           "\" WIDTH=\"104\" HEIGHT=\"104\">";
  // The offsets belong together: the icon starts at 20 and is 104 wide, so it ends at 124, and the
  // texts start 24 further on at 148. The last text ends at 80 + 32 = 112, inside the box height
  // of 120.
  return crlf_lines({{2, id},
                     {3, R"(<data ID="refBox" TYPE="null" PARAM="COLOR_SAFE_BLACK" WIDTH="480" HEIGHT="120"/>)"},
                     {3, icon},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="MIDDLE"/>)"},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="LEFT" OFFSET="20"/>)"},
                     {3, "</data>"},
                     {3, label},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="TOP" OFFSET="12"/>)"},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="LEFT" OFFSET="148"/>)"},
                     {3, "</data>"},
                     {3, win},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="TOP" OFFSET="43"/>)"},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="LEFT" OFFSET="148"/>)"},
                     {3, "</data>"},
                     {3, inf},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="TOP" OFFSET="80"/>)"},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="LEFT" OFFSET="148"/>)"},
                     {3, "</data>"},
                     {3, R"(<data ID="separator" TYPE="rectangle" HEIGHT="1" WIDTH="448" COLOR="COLOR_FILL_DATA_PANE_SEPARATOR" ALPHA="ALPHA_SEPARATOR">)"},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="BOTTOM"/>)"},
                     {4, R"(<align TARGET="refBox" ELEMENT_ATTRIBUTE="CENTER"/>)"},
                     {3, "</data>"},
                     {2, "</group>"}});
}

// The groups come in with their own tabs and line ends. The DATE is a fixed text, so equal awards
// give equal bytes, which the comparison before a rewrite depends on.
std::string whole_file(std::string_view groups) {
  return crlf_lines({{0, R"(<?xml version="1.0" encoding="us-ascii"?>)"},
                     {0, R"(<root DATE="11/12/2026 00:00:00" VERSION="1">)"},
                     {1, "<group_definitions>"}}) +
         std::string(groups) + crlf_lines({{1, "</group_definitions>"}, {0, "</root>"}});
}

// A season with just the fields that decide the choice of a name. An empty ballon leaves the
// podium empty, and an empty label becomes the start year, so 2025 is shown as "Winner 2025".
SeasonSnapshot season(std::int32_t start, bool final, std::int64_t app, std::string ballon, std::string label = "") {
  SeasonSnapshot s;
  s.season_start = start;
  s.season_label = label.empty() ? std::to_string(start) : label;
  s.final = final;
  s.user_totals.app = app;
  if (!ballon.empty()) s.ballon_dor_top3.push_back({std::move(ballon), "T", 10});
  return s;
}

core::Json history_of(const std::vector<SeasonSnapshot>& seasons) {
  core::Json list = core::Json::array();
  for (const SeasonSnapshot& s : seasons) list.push_back(season_snapshot_to_value(s));
  return core::Json{{"career_key", "k"}, {"seasons", list}};
}

// The members are initialised in this order, each from the one before. Only the data folder is
// created; the folders below it are left to write_award_xml. A missing file reads as empty bytes,
// and age() moves the file 48 hours back so that any rewrite shows in its time.
struct AwardFolder {
  fixtures::ScopedAppFolders env;
  fs::path data = env.root() / "FC 27 Live Editor";
  fs::path file = award_xml_path(data);
  AwardFolder() { fs::create_directories(data); }
  std::string bytes() const { return core::read_file(file).value_or(""); }
  void age() const { fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48)); }
};

}  // namespace

TEST(AwardXml, EmptyHistoryGivesTheAwardDates) {
  const std::string expected = whole_file(group("BallonDor", "Ballon d'Or", "26/10", "Award date") +
                                          group("GoldenBoy", "Golden Boy", "01/12", "Award date") +
                                          group("GoldenShoe", "Golden Shoe", "15/08", "Award date"));
  // Pins the expected text itself, since it is put together by the helpers above and a slip in
  // them could otherwise pass unseen.
  ASSERT_EQ(expected.size(), 5062u);
  EXPECT_EQ(award_xml_text({}), expected);

  AwardFolder f;
  write_award_xml(f.data, history_of({}));
  ASSERT_EQ(f.bytes(), expected);
  // Asks an outside parser whether the file is well formed. xmllint has to be installed: without
  // it the shell returns a nonzero code and the test fails.
  const std::string cmd = "xmllint --noout '" + f.file.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(AwardXml, WinnerAndLeaderTexts) {
  // A closed winner goes before an open leader, so "Lead Er" appears nowhere. The closed season
  // has no Kopa podium, so the Golden Boy panel falls back to the open season's "Young" and adds
  // the award date. The closed season has 0 apps and counts only through its champion.
  SeasonSnapshot open = season(2026, false, 5, "Lead Er", "2026/27");
  open.kopa_top3.push_back({"Young", "T", 1});
  SeasonSnapshot closed = season(2025, true, 0, "Old Winner", "2025/26");
  closed.champions.push_back({1, "L", "T"});
  closed.golden_shoe_top3.push_back({"Shoe & <Co>", "T", 30, 60});
  const std::string text = award_xml_text({open, closed});
  EXPECT_EQ(text, whole_file(group("BallonDor", "Ballon d'Or", "Old Winner", "Winner 2025/26") +
                             group("GoldenBoy", "Golden Boy", "Young", "Leading 2026/27 - 01/12") +
                             group("GoldenShoe", "Golden Shoe", "Shoe &amp; &lt;Co&gt;", "Winner 2025/26")));
}

TEST(AwardXml, WhichSeasonGivesTheName) {
  const auto with_champion = [](SeasonSnapshot s) {
    s.champions.push_back({1, "L", "T"});
    return s;
  };
  // The first name is blank and the second is not. The expected "Older" shows that the whole
  // season is passed over and the second place does not move up.
  SeasonSnapshot blank_first = season(2030, true, 3, "   ");
  blank_first.ballon_dor_top3.push_back({"Second", "T", 1});
  // The cases together give the rule. A closed season counts with a champion or with any app count
  // but 0, even -1; an open one needs a count above 0, and a champion does not help it. Among
  // those that count, the latest start wins, and of equal starts the later entry.
  struct Case {
    const char* name;
    std::vector<SeasonSnapshot> seasons;
    bool closed;
    std::string expect;  // the picked name, empty for none
  } cases[] = {
      {"closed without apps or champions", {season(2025, true, 0, "A")}, true, ""},
      {"closed with a champion", {with_champion(season(2025, true, 0, "A"))}, true, "A"},
      {"closed with negative apps", {season(2025, true, -1, "A")}, true, "A"},
      {"open without apps", {with_champion(season(2025, false, 0, "A"))}, false, ""},
      {"open with negative apps", {season(2025, false, -1, "A")}, false, ""},
      {"open with apps", {season(2025, false, 2, "A")}, false, "A"},
      {"open is no winner", {season(2025, false, 2, "A")}, true, ""},
      {"newest start wins", {season(2027, true, 1, "New"), season(2025, true, 1, "Old")}, true, "New"},
      {"equal starts: later entry", {season(2025, true, 1, "First"), season(2025, true, 1, "Later")}, true, "Later"},
      {"blank first name", {blank_first, season(2020, true, 1, "Older")}, true, "Older"},
      {"name trimmed", {season(2025, true, 1, "\u00a0 Ann \t")}, true, "Ann"},
      {"empty podium", {season(2025, true, 1, "")}, true, ""},
  };
  for (const Case& c : cases) {
    // Award 0 reads the Ballon d'Or podium, the one that season() fills.
    const auto got = pick_award_leader(c.seasons, 0, c.closed);
    EXPECT_EQ(got ? got->name : "", c.expect) << c.name;
  }
}

TEST(AwardXml, NamesShortenedAndEscaped) {
  // The limit is 22 characters after trimming. A longer name has its first word cut to an initial,
  // and the result is cut at 22: "A. " and the 19 characters of "Jklmnopqrstuvwxyz01" just fit. A
  // cut may leave a space at the end. Without an ordinary space, as with the no-break spaces,
  // there is no initial, only the cut.
  struct Short {
    std::string in;
    std::string out;
  } shorts[] = {
      {"  Exactly twenty-two c ", "Exactly twenty-two c"},
      {std::string(22, 'x'), std::string(22, 'x')},
      {std::string(23, 'y'), std::string(22, 'y')},
      {"Abcdefghi Jklmnopqrstuvwxyz01", "A. Jklmnopqrstuvwxyz01"},
      {"Abcdefghi Jklmnopqrstuvwxyz0", "A. Jklmnopqrstuvwxyz0"},
      {"Abcdefghi Jklmnopq rstuvwxyz0123", "A. Jklmnopq rstuvwxyz0"},
      {"Abcdefghi Jklmnopqrstuvwxyz0 tail", "A. Jklmnopqrstuvwxyz0 "},
      {"Ân\u00a0Bình\u00a0Cường\u00a0Dũng\u00a0Êm\u00a0Phạm", "Ân\u00a0Bình\u00a0Cường\u00a0Dũng\u00a0Êm\u00a0"},
      {"Đặng Văn Lâm Nguyễn Công Phượng", "Đ. Văn Lâm Nguyễn Công"},
  };
  for (const Short& s : shorts) EXPECT_EQ(shorten_award_name(s.in), s.out) << s.in;
  // Counted in code points, 3 + 18 = 21, as the limit is about characters and not UTF-8 bytes.
  EXPECT_EQ(core::utf8_to_u32(shorten_award_name("Abcdefghi Jklmnopqrstuvwxyz0")).size(), 21u);

  // The file is declared us-ascii, so other characters become decimal references: é is U+00E9,
  // which is 233. Tab, line feed and DEL each turn into one space, and the apostrophe stays as it
  // is.
  struct Esc {
    std::string in;
    std::string out;
  } escapes[] = {
      {"Ballon d'Or", "Ballon d'Or"},
      {"a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e"},
      {"t\tn\nx\x7f", "t n x "},
      {"é", "&#233;"},
      {"\U0001F600", "&#128512;"},
  };
  for (const Esc& e : escapes) EXPECT_EQ(xml_escape(e.in), e.out) << e.in;
  // A marker inside a name is replaced by the later step.
  EXPECT_NE(award_xml_text({season(2025, true, 1, "X{info}")}).find("PARAM=\"XWinner 2025\""), std::string::npos);
}

TEST(AwardXml, WrittenOnlyWhenTheTextChanges) {
  AwardFolder f;
  const core::Json h = history_of({season(2025, true, 1, "A")});
  write_award_xml(f.data, h);
  ASSERT_FALSE(f.bytes().empty());
  // Without this the second write could fall within the same clock step as the first and look like
  // no write at all.
  f.age();
  auto aged = fs::last_write_time(f.file);
  write_award_xml(f.data, h);
  EXPECT_EQ(fs::last_write_time(f.file), aged);

  // The same text with LF line ends differs and is rewritten.
  const std::string crlf = f.bytes();
  ASSERT_TRUE(core::write_file(f.file, core::replace_all(crlf, "\r\n", "\n")));
  write_award_xml(f.data, h);
  EXPECT_EQ(f.bytes(), crlf);

  // Seasons that do not read leave the old file as it is.
  f.age();
  aged = fs::last_write_time(f.file);
  core::Json null_points = h;
  null_points["seasons"][0]["ballon_dor_top3"][0]["points"] = nullptr;
  // A null where a number belongs, a null season list, no season list at all, and a value that is
  // not an object.
  for (const core::Json& bad : {null_points, core::Json{{"seasons", {}}}, core::Json{{"other", 1}}, core::Json(5)}) {
    write_award_xml(f.data, bad);
    EXPECT_EQ(fs::last_write_time(f.file), aged) << bad.dump();
  }
}

TEST(AwardXml, ReplacedWholeThroughATemporaryFile) {
  AwardFolder f;
  write_award_xml(f.data, history_of({season(2025, true, 1, "A")}));
  const std::string old_text = f.bytes();
  // What a write cut short by a kill leaves beside the file: the old text stays whole under
  // its name, and the leftover goes with the next write.
  const fs::path leftover = f.file.parent_path() / "vnkAwardsLibrary.xml.tmp.AbC123";
  // The name is the layout's own with ".tmp." and a random-looking end, the form by which the next
  // write knows what to clear away.
  ASSERT_TRUE(core::write_file(leftover, old_text.substr(0, 100)));
  EXPECT_EQ(f.bytes(), old_text);
  write_award_xml(f.data, history_of({season(2026, true, 1, "B")}));
  EXPECT_NE(f.bytes(), old_text);
  EXPECT_NE(f.bytes().find("PARAM=\"B\""), std::string::npos);
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(f.file.parent_path())) entries.push_back(e.path());
  // The folder holds the layout alone: both the planted leftover and the temporary file of this
  // write are gone.
  EXPECT_EQ(entries, std::vector<fs::path>{f.file});
}

TEST(AwardXml, NothingWithoutTheDataFolderOrThroughALink) {
  AwardFolder f;
  fs::remove_all(f.data);
  // The missing data folder is not created, so nothing appears for a user without Live Editor.
  write_award_xml(f.data, history_of({}));
  EXPECT_FALSE(fs::exists(f.data));
  // A data folder that is a file.
  ASSERT_TRUE(core::write_file(f.data, "x"));
  write_award_xml(f.data, history_of({}));
  EXPECT_EQ(core::read_file(f.data).value(), "x");
  fs::remove(f.data);

  // A link planted below the data folder is not followed.
  fs::create_directories(f.data / "mods");
  const fs::path elsewhere = f.env.root() / "elsewhere";
  fs::create_directories(elsewhere);
  // The link stands in the middle of the path to the layout, so folders created through it would
  // turn up in "elsewhere".
  fs::create_directory_symlink(elsewhere, f.data / "mods" / "legacy");
  write_award_xml(f.data, history_of({}));
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Nor one planted under the file's own name: it stays, and what it leads to.
  fs::remove(f.data / "mods" / "legacy");
  fs::create_directories(f.file.parent_path());
  ASSERT_TRUE(core::write_file(elsewhere / "target", "kept"));
  fs::create_symlink(elsewhere / "target", f.file);
  write_award_xml(f.data, history_of({}));
  // The two checks exclude two different mistakes: a rename onto the name would replace the link,
  // and a plain write would go through it and change the target.
  EXPECT_TRUE(fs::is_symlink(f.file));
  EXPECT_EQ(core::read_file(elsewhere / "target").value_or(""), "kept");
}
