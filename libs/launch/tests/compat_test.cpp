/*
 * Checks how a game or mod build becomes a readable label, and how mods built before a threshold
 * are listed. Installer files and Live Editor's version file are written into scratch folders, and
 * a fake machine maps drive C to one of them, so no installed game is needed.
 */
#include <gtest/gtest.h>

#include "fake_machine.hpp"
#include "support/game_tree.hpp"
#include "vnk/launch/compat.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;

// The search starts at gameVersion and takes the first version attribute after it, even in a later
// element; the manifest's own version comes earlier and is passed over. The value is kept as
// written, spaces and emptiness included.
TEST(GameVersionFromInstaller, VersionAttributeAfterGameVersion) {
  ScratchDir tmp;
  struct Case {
    const char* label;
    std::optional<std::string> xml;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"attribute", R"(<DiPManifest version="4.0"><gameVersion version="1.0.141.46637"/></DiPManifest>)", "1.0.141.46637"},
      {"later element", "<gameVersion build=\"x\"/>\n<other version=\" 1.0.2 \"/>", " 1.0.2 "},
      {"empty", R"(<gameVersion version=""/>)", ""},
      {"no gameVersion", R"(<DiPManifest version="4.0"/>)", std::nullopt},
      {"no version after it", R"(<gameVersion/>)", std::nullopt},
      {"no closing quote", R"(<gameVersion version="1.0)", std::nullopt},
      {"not UTF-8", "<gameVersion version=\"1.0\xFF\"/>", std::nullopt},
      {"missing file", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ScratchDir game;
    // The row without XML writes nothing, which makes it the missing file.
    if (c.xml) write_bytes(game / "__Installer" / "installerdata.xml", *c.xml);
    EXPECT_EQ(game_version_from_installer(game.path()), c.expected) << c.label;
  }
}

TEST(GameBuildLabel, TablesThenLiveEditorVersionFile) {
  ScratchDir tmp;
  vnk::platform::FakeMachine fake;
  fake.drives.add('C', tmp.path());
  const vnk::platform::Machine machine = fake.machine();
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.140.25370", machine), "1.0.0");
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.143.11438", machine), "1.3.0");
  EXPECT_EQ(game_build_label(GameEdition::Fc26, "1.0.127.59053", machine), "Vanilla");
  EXPECT_EQ(game_build_label(GameEdition::Fc26, "1.0.139.20381", machine), "1.6.6");
  // The tables go by edition: this build has a label for FC 27 and none for FC 26.
  EXPECT_EQ(game_build_label(GameEdition::Fc26, "1.0.140.25370", machine), std::nullopt);
  // The match is exact, so a trailing space is enough to miss.
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.140.25370 ", machine), std::nullopt);

  // C: stands for the scratch folder, so these are the files read once the tables have no entry.
  write_bytes(tmp / "FC 27 Live Editor" / "version_info.json",
              R"({"game_ver": {"1.0.150.1": "vv1.4.0", "1.0.150.2": "V1.4.0", "1.0.150.3": 14}})");
  write_bytes(tmp / "FC 26 Live Editor" / "version_info.json", "not json");
  // The Live Editor choice's rule: one "v" or "V" before a digit is dropped.
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.150.1", machine), "vv1.4.0");
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.150.2", machine), "1.4.0");
  // A label stored as a number, not as text, counts as none.
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.150.3", machine), std::nullopt);
  EXPECT_EQ(game_build_label(GameEdition::Fc27, "1.0.150.4", machine), std::nullopt);
  EXPECT_EQ(game_build_label(GameEdition::Fc26, "1.0.150.1", machine), std::nullopt);
}

// A build listed for the other edition gets the plain form with its number, not that edition's
// label.
TEST(PackBuildLabel, EditionMustMatch) {
  EXPECT_EQ(pack_build_label(GameEdition::Fc27, 9318658), "TU 1.2.0");
  EXPECT_EQ(pack_build_label(GameEdition::Fc27, 9383086), "TU 1.3.0");
  EXPECT_EQ(pack_build_label(GameEdition::Fc26, 9318658), "bản 9318658");
  EXPECT_EQ(pack_build_label(GameEdition::Fc26, 9129885), "TU 1.6.6");
  EXPECT_EQ(pack_build_label(GameEdition::Fc27, 9129885), "bản 9129885");
}

// The threshold itself is excluded: at 9383086 the b entry drops out, while a and c stay.
TEST(CompatRows, EntriesBelowTheThresholdInOrder) {
  PackInfo pack;
  pack.game = GameEdition::Fc27;
  const std::vector<ModBuildEntry> entries{{"a.fifamod", 9318658}, {"b.fifamod", 9383086}, {"c.fifamod", 9326777}};
  auto rows = compat_rows(entries, 9383086, pack);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(vnk::core::json_compact(rows[0]), R"({"build":9318658,"label":"TU 1.2.0","name":"a.fifamod"})");
  EXPECT_EQ(vnk::core::json_compact(rows[1]), R"({"build":9326777,"label":"TU 1.2.1","name":"c.fifamod"})");
  EXPECT_TRUE(compat_rows({{"only.fifamod", 9318658}}, 9318658, pack).empty());
  pack.game = GameEdition::Fc26;
  EXPECT_EQ(compat_rows(entries, 9383086, pack)[0]["label"], "bản 9318658");
}
