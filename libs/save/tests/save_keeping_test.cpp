// A save read for the analysis keeps only what the analysis reads: the same cells and
// sections as the whole save, in a buffer smaller than the payload; the other tables cannot
// be read.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "container/container.hpp"
#include "season/season_sections.hpp"
#include "support/synthetic_save.hpp"
#include "test_util.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {
namespace {

// Every cell of the named table, one line per row.
std::string cells_of(const Database& db, std::string_view table) {
  const Table* t = find_table(db, table);
  if (t == nullptr) return "absent";
  std::string out;
  for (std::size_t row = 0; row < t->row_count; ++row) {
    for (std::size_t c = 0; c < t->fields.size(); ++c) {
      const Value v = t->cell(row, c);
      if (const auto i = v.as_int()) out += std::to_string(*i);
      if (const auto f = v.as_float()) out += std::to_string(*f);
      if (const auto s = v.as_str()) out += *s;
      out += '|';
    }
    out += '\n';
  }
  return out;
}

TEST(SaveKeeping, ForAnalysisKeepsTheReadTablesAndSectionsOnly) {
  testing::ScratchDir dir;
  const test::SyntheticSave s = test::make_synthetic_save(embedded_file("data/meta.json"), {});
  const auto path = dir.write("CmMgrC01", s.save);
  auto whole = read_career_save(path, core::GameEdition::Fc27);
  auto kept = read_career_save(path, core::GameEdition::Fc27, SaveKeeping::ForAnalysis);
  ASSERT_TRUE(whole && kept);
  EXPECT_EQ(kept->decompressed_len, whole->decompressed_len);
  EXPECT_LT(kept->data->payload.size(), whole->data->payload.size());
  for (const char* table : {"players", "teams", "leagues", "teamplayerlinks", "career_playerawards",
                            "career_playergrowthuserseason", "nationcoefficients"}) {
    EXPECT_EQ(cells_of(squad_db(*kept), table), cells_of(squad_db(*whole), table)) << table;
    EXPECT_EQ(cells_of(career_db(*kept), table), cells_of(career_db(*whole), table)) << table;
  }
  for (const char* section : {"mdlc", "mecf", "mboc", "mtif", "mnft", "fill"}) {
    const auto a = find_section(*kept, section), b = find_section(*whole, section);
    const bool read = std::string_view(section) != "fill";
    ASSERT_EQ(a.has_value(), read && b.has_value()) << section;
    if (a) EXPECT_TRUE(std::equal(a->begin(), a->end(), b->begin(), b->end())) << section;
  }
  // A table the analysis never reads was let go: reading it is a fault.
  const Table* other = find_table(squad_db(*kept), "editedplayernames");
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->let_go);
  EXPECT_ANY_THROW((void)column_index(*other, "firstname"));
}

// Sections as find_section takes them: only the first of a name, absent when empty or past
// the payload; bytes that several sections share are kept once.
TEST(SaveKeeping, SectionsKeepTheirBytesOrStayAbsent) {
  std::string payload(100, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i);
  struct Case {
    std::vector<SaveSection> sections;
    const char* name;
    std::size_t offset, size;  // size 0: absent
    std::size_t kept;          // bytes the payload keeps
  };
  const Case cases[] = {
      {{{"mecf", 90, 20}, {"mecf", 0, 50}}, "mecf", 0, 0, 0},
      {{{"mdlc", 10, 0}}, "mdlc", 0, 0, 0},
      {{{"mboc", 40, 60}, {"mtif", 0, 10}}, "mboc", 40, 60, 70},
      {{{"mboc", 40, 60}, {"mtif", 0, 10}}, "mtif", 0, 10, 70},
      {{{"mecf", 1ull << 63, 4}}, "mecf", 0, 0, 0},
      {{{"mecf", 0, 100}, {"mdlc", 0, 100}}, "mdlc", 0, 100, 100},
      {{{"mecf", 10, 30}, {"mdlc", 20, 30}}, "mecf", 10, 30, 40},
      {{{"mecf", 10, 30}, {"mdlc", 20, 30}}, "mdlc", 20, 30, 40},
      {{{"mecf", 10, 30}, {"mdlc", 40, 30}}, "mdlc", 40, 30, 60},
  };
  for (const Case& c : cases) {
    auto data = std::make_shared<SaveData>();
    data->payload.assign(payload.begin(), payload.end());
    data->sections = c.sections;
    keep_read_bytes(*data, payload.size());
    EXPECT_EQ(data->payload.size(), c.kept) << c.name;
    CareerSave save;
    save.decompressed_len = payload.size();
    save.data = data;
    const auto got = find_section(save, c.name);
    ASSERT_EQ(got.has_value(), c.size != 0) << c.name;
    if (got) EXPECT_EQ(std::string(got->begin(), got->end()), payload.substr(c.offset, c.size)) << c.name;
  }
}

}  // namespace
}  // namespace vnk::save
