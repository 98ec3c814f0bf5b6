/*
 * Checks the table metadata and competition tree embedded in the library, and the JSON parsers
 * behind them. select_metadata picks one shared set per edition; parse_t3db takes it by pointer,
 * and values read later have the field's rangelow added to the stored number. Small hand-written
 * texts pin down how the parsers treat repeats and faults, while the embedded metadata is also
 * compared with a plain JSON reading. A parser's fault message carries the file name it was given.
 */
#include "t3db/meta.hpp"

#include <gtest/gtest.h>

#include "support/t3db_writer.hpp"
#include "t3db/compobj.hpp"
#include "t3db/t3db.hpp"
#include "test_util.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {
namespace {

using testing::fault_message_of;

// A wrong base would shift a column's values without any fault, so the bases are pinned per
// edition. The two ratings have base 1 in both sets.
TEST(EmbeddedMeta, BasesPerEdition) {
  struct Row {
    std::string_view table, short_table, field;
    std::int64_t fc27, fc26;
  };
  const Row rows[] = {
      {"players", "CZUM", "playerid", -1, 0},        {"teamplayerlinks", "RrqT", "playerid", -1, 0},
      {"editedplayernames", "nQVU", "playerid", -1, 0}, {"teams", "lyxL", "teamid", -1, 1},
      {"teamplayerlinks", "RrqT", "teamid", -1, 1},  {"players", "CZUM", "overallrating", 1, 1},
      {"players", "CZUM", "potential", 1, 1},
  };
  for (bool fc27 : {true, false}) {
    const TableMetaSet& set = select_metadata(fc27 ? core::GameEdition::Fc27 : core::GameEdition::Fc26);
    for (const Row& r : rows) {
      // Tables are keyed by short name and fields by their code, so finding a field by its
      // readable name takes a walk over all of them.
      const RawTableMeta* t = find_table_meta(set, r.short_table);
      ASSERT_NE(t, nullptr) << r.short_table;
      EXPECT_EQ(t->name, r.table);
      auto f = std::find_if(t->fields.begin(), t->fields.end(), [&](const auto& kv) { return kv.second.name == r.field; });
      ASSERT_NE(f, t->fields.end()) << r.table << "." << r.field;
      EXPECT_EQ(f->second.rangelow, fc27 ? r.fc27 : r.fc26) << r.table << "." << r.field << " fc27=" << fc27;
    }
  }
  // An unknown short name gives null, not a fault, so callers have to test the pointer.
  EXPECT_EQ(find_table_meta(select_metadata(core::GameEdition::Fc27), "mdlc"), nullptr);
}

TEST(EmbeddedMeta, ParsedOncePerEdition) {
  // Addresses are compared, not contents: a second call must hand back the same object, and the
  // two editions must not share one.
  EXPECT_EQ(&select_metadata(core::GameEdition::Fc27), &select_metadata(core::GameEdition::Fc27));
  EXPECT_EQ(&select_metadata(core::GameEdition::Fc27), &init_meta_newest());
  EXPECT_EQ(&select_metadata(core::GameEdition::Fc26), &init_meta_fc26());
  EXPECT_NE(&select_metadata(core::GameEdition::Fc27), &select_metadata(core::GameEdition::Fc26));
}

// A players field `playerid` stored as 0 reads -1 with the FC 27 set and 0 with the FC 26 set.
TEST(EmbeddedMeta, ReaderAppliesTheEditionsBase) {
  const RawTableMeta* players = find_table_meta(select_metadata(core::GameEdition::Fc27), "CZUM");
  ASSERT_NE(players, nullptr);
  // The column in the bytes is labelled with the field's code, so the code is looked up by name
  // first.
  std::string playerid_code;
  for (const auto& [code, f] : players->fields) {
    if (f.name == "playerid") playerid_code = code;
  }
  test::TableDef def;
  def.short_name = "CZUM";
  def.columns = {{playerid_code, 3, 19}, {"zzzz", 3, 4}};
  def.rows = {{std::uint64_t{0}, std::uint64_t{3}}};
  const std::string bytes = test::write_t3db({def});
  // The same bytes are read twice and only the metadata differ: stored 0 plus base -1 gives -1,
  // stored 0 plus base 0 gives 0.
  for (bool fc27 : {true, false}) {
    auto db = parse_t3db(as_bytes(bytes), &select_metadata(fc27 ? core::GameEdition::Fc27 : core::GameEdition::Fc26));
    ASSERT_TRUE(db.has_value());
    // The bytes name the table `CZUM` only; finding it as `players` shows that the long name comes
    // from the metadata.
    const Table* t = find_table(*db, "players");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(row_value(*t, 0, "playerid"), Value::integer(fc27 ? -1 : 0));
    EXPECT_EQ(row_value(*t, 0, "zzzz"), Value::integer(3));  // a field without metadata
  }
}

TEST(MetaJson, ShapeRepeatsAndFaults) {
  // The later `AAAA` replaces the earlier one whole, leaving one table named `alpha`. The unknown
  // member `extra` is passed over.
  const std::string text = R"({"AAAA":{"name":"first","fields":{}},
    "AAAA":{"name":"alpha","fields":{"ff01":{"name":"x","type":"DBOFIELDTYPE_REAL","depth":32,"rangelow":-7,"extra":1}}}})";
  const TableMetaSet set = parse_meta_json(text, "data/meta.json");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set.at("AAAA").name, "alpha");
  EXPECT_EQ(set.at("AAAA").fields.at("ff01").rangelow, -7);

  EXPECT_TRUE(fault_message_of([] { (void)parse_meta_json("{", "data/meta.json"); })
                  .starts_with("dữ liệu data/meta.json nhúng phải là JSON hợp lệ: "));
  // Well-formed JSON of the wrong shape gets the same prefix as broken JSON; the rest names the
  // struct that could not be filled, here the table's and below the field's.
  const std::string table_type = fault_message_of([] { (void)parse_meta_json(R"({"AAAA":7})", "data/fc26/meta.json"); });
  EXPECT_TRUE(table_type.starts_with("dữ liệu data/fc26/meta.json nhúng phải là JSON hợp lệ: ")) << table_type;
  EXPECT_NE(table_type.find("struct RawTableMeta"), std::string::npos) << table_type;
  const std::string field_type =
      fault_message_of([] { (void)parse_meta_json(R"({"AAAA":{"name":"a","fields":{"b":"c"}}})", "data/meta.json"); });
  EXPECT_NE(field_type.find("struct RawFieldMeta"), std::string::npos) << field_type;
}

// The embedded sets are read leaf by leaf; a reading of the whole document agrees with them.
TEST(MetaJson, EmbeddedSetsAgreeWithTheWholeDocument) {
  for (const char* file : {"data/meta.json", "data/fc26/meta.json"}) {
    const TableMetaSet set = parse_meta_json(embedded_file(file), file);
    const core::Json doc = core::Json::parse(embedded_file(file));
    // Equal sizes, together with a lookup of each document entry, rule out extra entries in the
    // set.
    ASSERT_EQ(set.size(), doc.size()) << file;
    for (const auto& [code, table] : doc.items()) {
      const RawTableMeta& t = set.at(code);
      ASSERT_EQ(t.name, table.at("name").get<std::string>()) << code;
      ASSERT_EQ(t.fields.size(), table.at("fields").size()) << code;
      for (const auto& [field_code, field] : table.at("fields").items()) {
        ASSERT_EQ(t.fields.at(field_code).name, field.at("name").get<std::string>()) << code << "." << field_code;
        ASSERT_EQ(t.fields.at(field_code).rangelow, field.at("rangelow").get<std::int64_t>()) << code << "." << field_code;
      }
    }
  }
}

TEST(EmbeddedData, FilesAndCompetitionTree) {
  for (std::string_view name : {"data/meta.json", "data/fc26/meta.json", "data/names.json.zst", "data/fc26/names.json.zst",
                                "data/compobj.json", "data/objectives.txt", "data/prize_table.txt"}) {
    auto bytes = embedded_data(name);
    ASSERT_TRUE(bytes.has_value()) << name;
    EXPECT_FALSE(bytes->empty()) << name;
  }
  EXPECT_FALSE(embedded_data("data/none").has_value());
  EXPECT_TRUE(embedded_data("data/prize_table.txt")->starts_with(
      "# stage_cid,tien_hang_1,phan_tram_giam (compdata/settings.txt goc FC 27)\n0,0,0\n"));

  const CompetitionTree& tree = load_compobj();
  EXPECT_EQ(&tree, &load_compobj());
  ASSERT_TRUE(tree.contains(0));
  EXPECT_EQ(tree.at(0), (CompetitionNode{"FIFA", -1, 0}));
  for (const auto& [id, node] : tree) {
    // Node 0 is the root, with parent -1, so it is left out. From any other node a step to the
    // parent must land in the tree.
    if (id != 0) {
      EXPECT_TRUE(tree.contains(node.parent)) << id;
    }
  }
}

TEST(CompobjJson, LaterRowWinsAndFaults) {
  // Both rows have id 1, so the second replaces the first. Parent 0 is not in the list and still
  // no fault comes: parsing does not check parents.
  const CompetitionTree tree = parse_compobj_json(
      R"([{"id":1,"level":3,"shortname":"C1","parent":0},{"id":1,"level":4,"shortname":"S1","parent":0}])",
      "data/compobj.json");
  EXPECT_EQ(tree.at(1), (CompetitionNode{"S1", 0, 4}));
  const std::string message = fault_message_of([] { (void)parse_compobj_json(R"([{"id":"x"}])", "data/compobj.json"); });
  EXPECT_TRUE(message.starts_with("dữ liệu data/compobj.json nhúng phải là JSON hợp lệ: ")) << message;
  EXPECT_NE(fault_message_of([] { (void)parse_compobj_json("[1]", "data/compobj.json"); }).find("struct RawCompObj"),
            std::string::npos);
}

}  // namespace
}  // namespace vnk::save
