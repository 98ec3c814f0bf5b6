/*
 * Checks how ids become player and nation names. A NameResolver points to an edition's shared
 * names table and holds its own map of edited names, which read_edited_player_names fills from a
 * save. player_display_name then tries the edited name, the common name, the first and last name
 * joined, and finally `#` with the id. The embedded tables are zstd-packed JSON read by
 * parse_names_json. IdTexts is also tested by itself: texts are added, then sealed, then looked
 * up.
 */
#include "vnk/save/names.hpp"

#include <limits>
#include <algorithm>
#include <ranges>

#include <gtest/gtest.h>

#include "support/save_writer.hpp"
#include "container/container.hpp"
#include "career/player_names.hpp"
#include "test_util.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/embedded.hpp"
#include "container/zstd.hpp"

namespace vnk::save {
namespace {

using testing::fault_message_of;
using testing::named_table_db;
using U = std::uint64_t;

TEST(EmbeddedNames, LoadedOncePerEditionWithEmptyIdZeroAndNations) {
  const NameResolver fc27 = new_name_resolver(core::GameEdition::Fc27);
  const NameResolver fc26 = new_name_resolver(core::GameEdition::Fc26);
  // A resolver only points to the loaded table, so resolvers of one edition share it, while
  // `edited` belongs to each resolver and starts empty.
  EXPECT_EQ(fc27.names_table, &init_names_newest());
  EXPECT_EQ(fc26.names_table, &init_names_fc26());
  EXPECT_EQ(new_name_resolver(core::GameEdition::Fc26).names_table, fc26.names_table);
  EXPECT_TRUE(fc27.edited.empty());
  for (const RawNamesJson* t : {fc27.names_table, fc26.names_table}) {
    // Id 0 is present with an empty text, so `at(0)` gives "" and does not throw as it would for a
    // missing id.
    ASSERT_TRUE(t->names.contains(0));
    EXPECT_EQ(t->names.at(0), "");
    EXPECT_GT(t->names.size(), 40000u);
    const auto ids = static_cast<std::int64_t>(t->names.size());  // ids without gaps
    // With n names and each id from 0 to n - 1 present, no id can lie outside that range.
    for (std::int64_t id = 0; id < ids; ++id) ASSERT_TRUE(t->names.contains(id)) << id;
    EXPECT_EQ(t->nations.size(), 118u);
  }
  // Nations named where the id is known, empty otherwise.
  for (const NameResolver& r : {fc27, fc26}) {
    EXPECT_EQ(nation_name(r, 1), "Albania");
    EXPECT_EQ(nation_name(r, 167), "Korea Republic");
    EXPECT_EQ(nation_name(r, 219), "Kosovo");
    EXPECT_EQ(nation_name(r, 5), "");
    EXPECT_EQ(nation_name(r, 216), "");
    EXPECT_EQ(nation_name(r, 0), "");
  }
}

// The embedded tables are read entry by entry; a reading of the whole document agrees.
TEST(NamesJson, EmbeddedTablesAgreeWithTheWholeDocument) {
  for (const char* file : {"data/names.json.zst", "data/fc26/names.json.zst"}) {
    const RawNamesJson t = parse_names_json(as_bytes(embedded_file(file)), file);
    const auto text = decode_zstd_all(as_bytes(embedded_file(file)), 0);
    ASSERT_TRUE(text.has_value());
    const core::Json doc = core::Json::parse(as_text(*text));
    const auto agree = [&](const char* member, const auto& map) {
      ASSERT_EQ(map.size(), doc.at(member).size()) << file;
      for (const auto& [id, name] : doc.at(member).items()) ASSERT_EQ(map.at(std::stoll(id)), name.template get<std::string>()) << id;
    };
    agree("names", t.names);
    agree("nations", t.nations);
  }
  // Text the quick reading does not take is read whole, with the same result.
  const std::string odd = R"({"names":{"1":"A"},"nations":{"2":"B"},"other":[1.5,null]})";
  const RawNamesJson t = parse_names_json(as_bytes(test::zstd_frame(odd)), "f");
  EXPECT_EQ(t.names.at(1), "A");
  EXPECT_EQ(t.nations.at(2), "B");
  // Out of order ids are found; an id given twice is the whole document's fault.
  const RawNamesJson u = parse_names_json(as_bytes(test::zstd_frame(R"({"names":{"3":"C","1":"A"},"nations":{}})")), "f");
  EXPECT_EQ(u.names.size(), 2u);
  EXPECT_EQ(u.names.at(1), "A");
  EXPECT_EQ(u.names.at(3), "C");
  EXPECT_FALSE(u.names.find(2).has_value());
  EXPECT_THROW((void)u.names.at(2), std::out_of_range);
  // A repeated id is a fault here, unlike a repeated table in parse_meta_json, where the later one
  // wins.
  const std::string twice = R"({"names":{"3":"C","1":"A","1":"B"},"nations":{}})";
  EXPECT_NE(fault_message_of([&] { (void)parse_names_json(as_bytes(test::zstd_frame(twice)), "f"); }).find("duplicate field `1`"),
            std::string::npos);
  IdTexts added;
  for (const auto& [id, text] : {std::pair{9, "x"}, std::pair{-4, "y"}, std::pair{9, ""}}) added.add(id, text);
  // seal answers true because 9 was added twice, and the later text wins even though it is empty.
  // Tables without repeats get false, as the next test shows.
  EXPECT_TRUE(added.seal());
  EXPECT_EQ(added.at(9), "");
  EXPECT_EQ(added.at(-4), "y");
}

// Close ids (a names table's) and far ones are found alike, as are the ids around them.
TEST(NamesJson, LookupsOfCloseAndFarIds) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // These cover gaps, unbroken runs and both ends of the range. In {kMin, 0, kMax} the distance
  // from first to last is 2^64 - 1, which a signed 64-bit number cannot hold.
  const std::vector<std::vector<std::int64_t>> tables = {
      {-3, -1, 0, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}, {5, 7, 9}, {kMax - 1, kMax}, {kMin, kMin + 2}, {kMin, 0, kMax}, {42}};
  for (const std::vector<std::int64_t>& ids : tables) {
    IdTexts t;
    // Added from highest to lowest, so lookups cannot lean on the ids arriving in ascending order.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) t.add(*it, "n" + std::to_string(*it));
    EXPECT_FALSE(t.seal());
    for (const std::int64_t id : ids) {
      EXPECT_EQ(t.find(id), std::optional<std::string_view>("n" + std::to_string(id))) << id;
      for (const std::int64_t step : {-2, -1, 1, 2}) {
        std::int64_t near = 0;
        // Beside kMin or kMax a step can leave the range, and signed overflow is undefined, so the
        // sum is checked and such a step, like kMax + 1, is skipped.
        if (__builtin_add_overflow(id, step, &near)) continue;
        // A neighbour may be in the table itself: in {5, 7, 9}, 5 + 2 is skipped while 5 + 1 must
        // be absent.
        if (std::find(ids.begin(), ids.end(), near) == ids.end()) {
          EXPECT_FALSE(t.find(near).has_value()) << near;
        }
      }
    }
    for (const std::int64_t far : {kMin, kMax, std::int64_t{-100}, std::int64_t{100}}) {
      if (std::find(ids.begin(), ids.end(), far) == ids.end()) {
        EXPECT_FALSE(t.find(far).has_value()) << far;
      }
    }
  }
}

TEST(NamesJson, Faults) {
  EXPECT_EQ(parse_names_json(as_bytes(test::zstd_frame(R"({"names":{"5":"An"},"nations":{"3":"Việt Nam"}})")), "x")
                .nations.at(3),
            "Việt Nam");
  // The message has two layers: which file must unpack, then the zstd error. Text that unpacks but
  // is cut short gets the JSON message instead.
  const std::string zstd = fault_message_of([] { (void)parse_names_json(as_bytes(std::string("nope")), "data/names.json.zst"); });
  EXPECT_TRUE(zstd.starts_with("dữ liệu data/names.json.zst nhúng phải giải nén zstd hợp lệ: lỗi giải nén zstd: ")) << zstd;
  const std::string json = fault_message_of(
      [] { (void)parse_names_json(as_bytes(test::zstd_frame("{\"names\":")), "data/fc26/names.json.zst"); });
  EXPECT_TRUE(json.starts_with("dữ liệu data/fc26/names.json.zst nhúng phải là JSON hợp lệ: ")) << json;
  const std::string shape = fault_message_of([] { (void)parse_names_json(as_bytes(test::zstd_frame("7")), "f"); });
  EXPECT_NE(shape.find("struct RawNamesJson"), std::string::npos) << shape;
  // The key is no number and `nations` is missing; only that some fault comes is checked, not its
  // wording.
  EXPECT_NE(fault_message_of([] { (void)parse_names_json(as_bytes(test::zstd_frame(R"({"names":{"x":"a"}})")), "f"); }), "");
}

Database edited_db(const std::vector<std::vector<test::CellValue>>& rows) {
  return named_table_db("editedplayernames",
                        {{"playerid"}, {"commonname", 0, 80}, {"firstname", 13}, {"surname", 0, 80}}, rows);
}

TEST(EditedNames, Rules) {
  NameResolver r = new_name_resolver(core::GameEdition::Fc27);
  // Texts are trimmed, and a common name beats first name and surname, so id 4 is "Chi". Id 1 is
  // "Van An" until its later row makes it "Van Anh". Id 3 is blank throughout and gets no entry,
  // so the later naming rules still apply to it.
  read_edited_player_names(r, edited_db({
                                  {U{1}, std::string("  "), std::string(" Van "), std::string(" An ")},
                                  {U{2}, std::string(""), std::string(""), std::string("Binh")},
                                  {U{3}, std::string(" "), std::string(" "), std::string("\t")},
                                  {U{4}, std::string(" Chi "), std::string("X"), std::string("Y")},
                                  {U{1}, std::string(""), std::string("Van"), std::string("Anh")},
                              }));
  EXPECT_EQ(r.edited, (std::unordered_map<std::int64_t, std::string>{{1, "Van Anh"}, {2, "Binh"}, {4, "Chi"}}));

  // Without the table or one of its columns nothing is read.
  NameResolver none = new_name_resolver(core::GameEdition::Fc27);
  read_edited_player_names(none, Database{});
  // `surname` is missing, so even the usable common name "A" is not taken.
  read_edited_player_names(none, named_table_db("editedplayernames", {{"playerid"}, {"commonname", 0, 80}, {"firstname", 13}},
                                                {{U{1}, std::string("A"), std::string("B")}}));
  EXPECT_TRUE(none.edited.empty());
}

TEST(JoinName, Cases) {
  EXPECT_EQ(join_name("Van", "An"), "Van An");
  EXPECT_EQ(join_name("", "An"), "An");
  EXPECT_EQ(join_name("Van", ""), "Van");
  EXPECT_EQ(join_name("", ""), "");
}

TEST(DisplayName, RulesInOrder) {
  RawNamesJson names;
  // Ids 0 and 13 have empty texts, which count as no name, just like an id that is missing from
  // the table.
  names.names = {{0, ""}, {10, "Common"}, {11, "First"}, {12, "Last"}, {13, ""}};
  names.nations = {{5, "Brasil"}};
  NameResolver r;
  r.names_table = &names;
  r.edited = {{7, "Edited"}};
  // Stored with rangelow -100: the value v is stored as v + 100.
  auto row = [](std::int64_t id, std::int64_t common, std::int64_t first, std::int64_t last) {
    // The cells are unsigned, so the offset of 100 lets negative ids through: -3 is stored as 97.
    return std::vector<test::CellValue>{U(id + 100), U(common + 100), U(first + 100), U(last + 100)};
  };
  // Id 7 is edited, which beats its common name; id 8 uses common name 10. For id 9, an empty
  // common name 0 gives first and last joined; unknown -3 with empty first 0 leaves "Last"; empty
  // 13 with empty last 0 leaves "First". When 99, 98 and 97 are all unknown, the id itself is
  // shown, as it is for -5.
  const Database db = named_table_db("players",
                                     {{"playerid", 3, 32, -100}, {"commonnameid", 3, 32, -100},
                                      {"firstnameid", 3, 32, -100}, {"lastnameid", 3, 32, -100}},
                                     {row(7, 10, 11, 12), row(8, 10, 11, 12), row(9, 0, 11, 12), row(9, -3, 0, 12),
                                      row(9, 13, 11, 0), row(9, 99, 98, 97), row(-5, 0, 0, 0)});
  const Table& t = *find_table(db, "players");
  const std::string expected[] = {"Edited", "Common", "First Last", "Last", "First", "#9", "#-5"};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(player_display_name(r, t, i), expected[i]) << i;

  // A row without a usable playerid shows "#0".
  const Database no_id = named_table_db("players", {{"commonnameid"}}, {{U{99}}});
  EXPECT_EQ(player_display_name(r, *find_table(no_id, "players"), 0), "#0");

  // Row 1 belongs to id 8 and supplies its name ids. Without a row, an edited name is still found.
  EXPECT_EQ(player_name_by_id(r, 8, &t, 1), "Common");
  EXPECT_EQ(player_name_by_id(r, 7), "Edited");
  EXPECT_EQ(player_name_by_id(r, 8), "#8");  // the names table is not consulted without a row
  EXPECT_EQ(nation_name(r, 5), "Brasil");
  EXPECT_EQ(nation_name(r, 6), "");
}

}  // namespace
}  // namespace vnk::save
