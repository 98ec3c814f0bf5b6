// Seeds of the save readers: a small synthetic career laid out with the real table codes, its
// databases and squad file, and hand-made databases with every kind of cell.
#include "seeds.hpp"

#include "support/save_writer.hpp"
#include "support/synthetic_save.hpp"
#include "support/t3db_writer.hpp"

namespace vnk::fuzz_seeds {

namespace {

test::SyntheticSaveOptions small_career() {
  test::SyntheticSaveOptions o;
  o.players = 12;
  o.team_player_links = 16;
  o.teams = 4;
  o.leagues = 2;
  o.generated_players = 2;
  o.growth_rows = 3;
  o.awards = 2;
  o.team_of_week = 2;
  o.club_coefficients = 3;
  o.nation_coefficients = 3;
  o.edited_names = 2;
  o.other_table_rows = 0;
  o.squad_files = 1;
  return o;
}

// Two tables of the real codes (teams, editedplayernames) with every cell kind: integer,
// inline text, float and long texts with a 1- or 2-byte length, Huffman-coded or not.
std::string typed_database(bool huffman) {
  test::TableDef teams{"lyxL", {{"mCXg", 3, 18}, {"AUsv", 0, 64}, {"rate", 4, 32}, {"note", 13, 0}}, {}, huffman, {1}};
  teams.rows = {{std::uint64_t{1}, std::string("Đội 1"), 1.5f, std::string("Thủ đô")},
                {std::uint64_t{2}, std::string("B"), -0.25f, std::string("")},
                {std::uint64_t{3}, std::string("Chi"), 3e9f, std::string("Sân khách")}};
  test::TableDef names{"nQVU", {{"ykFq", 3, 19}, {"HdeP", 14, 0}, {"rREd", 14, 0}, {"xnfZ", 13, 0}}, {}, huffman, {}};
  names.rows = {{std::uint64_t{4}, std::string("Văn"), std::string("Hậu"), std::string("")},
                {std::uint64_t{7}, std::string("Quang"), std::string("Hải"), std::string("QH")}};
  return test::write_t3db({teams, names});
}

}  // namespace

void write_save_seeds(SeedWriter& out) {
  const test::SyntheticSave career = test::make_synthetic_save(out.source_file("data/meta.json"), small_career());
  test::CareerSaveDef raw;
  // The synthetic squad database is large; a small one keeps the raw seed short.
  raw.parts = {{"", career.career_db}, {"", typed_database(false)}};
  raw.compress = false;
  test::CareerSaveDef sections;
  sections.parts = {{"mdlc", typed_database(false)}, {"mecf", typed_database(true)}};
  sections.checksum = true;

  out.write("save", "synthetic", career.save);
  out.write("save", "synthetic_raw", test::write_career_save(raw));
  out.write("save", "typed_sections", test::write_career_save(sections));

  out.write("t3db", "synthetic_career", career.career_db);
  out.write("t3db", "typed", typed_database(false));
  out.write("t3db", "typed_huffman", typed_database(true));

  out.write("squad", "synthetic", career.squad_files.at(0));
  out.write("squad", "typed_huffman", test::write_squad_file(typed_database(true)));
}

}  // namespace vnk::fuzz_seeds
