// A synthetic save written with an edition's real table codes reads back through the
// embedded metadata of that edition, with the long names and bases of the edition.
#include <gtest/gtest.h>

#include "support/synthetic_save.hpp"
#include "container/container.hpp"
#include "career/player_index.hpp"
#include "career/player_names.hpp"
#include "test_util.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {
namespace {

// Hands back -999 for a missing or non-integer value, so the caller's comparison fails too. A
// missing value is also reported here by table and field name.
std::int64_t int_at(const Table& t, std::size_t row, std::string_view field) {
  auto v = row_value(t, row, field);
  EXPECT_TRUE(v.has_value()) << t.name << "." << field;
  return v && v->as_int() ? *v->as_int() : -999;
}

TEST(SyntheticSave, ReadsWithTheEmbeddedMetadataOfEachEdition) {
  // Both editions must meet the same expectations; only the metadata file and the edition passed
  // to the readers change.
  for (bool fc27 : {true, false}) {
    SCOPED_TRACE(fc27 ? "FC 27" : "FC 26");
    test::SyntheticSaveOptions o;
    o.players = 300;
    o.team_player_links = 400;
    o.teams = 30;
    o.edited_names = 12;
    const auto synthetic =
        test::make_synthetic_save(embedded_file(fc27 ? "data/meta.json" : "data/fc26/meta.json"), o);
    testing::ScratchDir dir;
    auto save = read_career_save(dir.write("CmMgrC01", synthetic.save), fc27 ? core::GameEdition::Fc27 : core::GameEdition::Fc26);
    ASSERT_TRUE(save.has_value()) << save.error().message();
    EXPECT_EQ(save->title, "Synthetic career");
    EXPECT_EQ(save->decompressed_len, synthetic.payload_size);
    // The club's sections follow two others, so 7 of them make 9 in all. This is an ASSERT because
    // sections[0] and back() are read next.
    ASSERT_EQ(save->data->sections.size(), 2u + synthetic.club.sections.size());
    EXPECT_EQ(synthetic.club.sections.size(), 7u);
    EXPECT_EQ(save->data->sections[0].name, "mdlc");
    EXPECT_EQ(save->data->sections.back().name, "mrhm");

    const Table* players = find_table(save->data->squad_db, "players");
    const Table* teams = find_table(save->data->squad_db, "teams");
    const Table* links = find_table(save->data->squad_db, "teamplayerlinks");
    const Table* edited = find_table(save->data->squad_db, "editedplayernames");
    // The four pointers are dereferenced below, so a missing table has to end the test here.
    ASSERT_TRUE(players && teams && links && edited);
    EXPECT_EQ(players->short_name, "CZUM");
    EXPECT_EQ(players->fields.size(), 152u);
    ASSERT_EQ(players->row_count, 300u);
    EXPECT_EQ(int_at(*players, 0, "playerid"), 1);
    EXPECT_EQ(int_at(*players, 287, "playerid"), 288);
    EXPECT_EQ(int_at(*players, 299, "playerid"), 460033);  // the last of 12 generated players
    EXPECT_EQ(int_at(*players, 7, "overallrating"), 47);
    EXPECT_EQ(int_at(*teams, 29, "teamid"), 30);
    // 400 links over 300 players and 30 teams wrap around: 305 % 300 + 1 = 6 for the player and
    // 305 % 30 + 1 = 6 for the team.
    EXPECT_EQ(int_at(*links, 305, "playerid"), 6);
    EXPECT_EQ(int_at(*links, 305, "teamid"), 6);
    EXPECT_EQ(int_at(*edited, 2, "playerid"), 7);
    EXPECT_NE(find_table(save->data->career_db, "career_playerawards"), nullptr);

    // The squad files carry Huffman-coded edited names.
    NameResolver names = new_name_resolver(fc27 ? core::GameEdition::Fc27 : core::GameEdition::Fc26);
    // The files are all read into one resolver, so the edited names add up across them and reach
    // the 12 asked for above.
    for (std::size_t i = 0; i < synthetic.squad_files.size(); ++i) {
      auto squad = read_squad_file(dir.write("Squads" + std::to_string(i), synthetic.squad_files[i]), fc27 ? core::GameEdition::Fc27 : core::GameEdition::Fc26);
      ASSERT_TRUE(squad.has_value()) << squad.error().message();
      read_edited_player_names(names, *squad);
    }
    EXPECT_EQ(names.edited.size(), 12u);
    EXPECT_EQ(names.edited.at(7), "Ten2 Ho2");

    // Player 7 has an edited name, which must win. Player 8 has none, so its name is joined from
    // entries 8 and 9 of the names table.
    const PlayerIndex index = index_players(players, {1, 7, 8}, names);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index.at(7).name, "Ten2 Ho2");
    const auto& table = *names.names_table;
    EXPECT_EQ(index.at(8).name, join_name(table.names.at(8), table.names.at(9)));
    // Player 8 sits in row 7, hence the factor 7: day 150000 + 1477 = 151477.
    EXPECT_EQ(index.at(8).birth, civil_date_from_days(150000 + 7 * 211));
    EXPECT_EQ(index.at(8).position, 7);
  }
}

}  // namespace
}  // namespace vnk::save
