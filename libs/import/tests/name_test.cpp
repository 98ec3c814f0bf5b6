/*
 * Checks what is derived from an archive's name alone: the part number, the name of the next
 * volume, the folder a pack goes into, the game edition, and a reduced form of the pack name
 * without case, versions and spacing. The tests run tables of inputs and expected results. Paths
 * under /d are only text and need not exist. Editions and reduced names are taken from plain
 * strings, while folder and volume names start from paths.
 */
#include "name.hpp"

#include <gtest/gtest.h>

#include "test_names.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import {
namespace {

// The last part number before .rar counts, in either case, so a.part1.part2.rar keeps a.part1 as
// its stem. The digits stay text because their width is needed to build padded names; the stem may
// be empty.
TEST(SplitPartName, StemAndDigits) {
  const struct {
    const char* name;
    const char* stem;
    const char* digits;
  } split[] = {
      {"Pack Demo FC26 v2.part1.rar", "Pack Demo FC26 v2", "1"},
      {"PACK.PART03.RAR", "PACK", "03"},
      {"a.part1.part2.rar", "a.part1", "2"},
      {".part1.rar", "", "1"},
  };
  for (const auto& c : split) {
    auto p = split_part_name(c.name);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->stem, c.stem);
    EXPECT_EQ(p->digits, c.digits);
  }
  for (const char* none : {"Pack.part.rar", "Pack.part1a.rar", "Pack.rar", "Pack.r00", ".rar", "rar"})
    EXPECT_FALSE(split_part_name(none)) << none;
}

// New numbering raises the part number and lets it grow, so part99 becomes part100 and part09
// becomes part10. A .exe first volume is followed by a .rar. Old numbering changes only the
// extension, and after r99 the letter moves on to s00.
TEST(NextVolumeName, NewAndOldNumbering) {
  const struct {
    const char* name;
    bool old_numbering;
    const char* next;
  } cases[] = {
      {"Pack.part1.rar", false, "Pack.part2.rar"},
      {"Pack.part09.rar", false, "Pack.part10.rar"},
      {"Pack.part9.rar", false, "Pack.part10.rar"},
      {"Pack.part99.rar", false, "Pack.part100.rar"},
      {"Pack 2024.part1.rar", false, "Pack 2024.part2.rar"},
      {"Pack.part2of5.rar", false, "Pack.part3of5.rar"},
      {"Pack.PART1.RAR", false, "Pack.PART2.RAR"},
      {"Pack.part1.exe", false, "Pack.part2.rar"},
      {"Pack.rar", true, "Pack.r00"},
      {"Pack.r00", true, "Pack.r01"},
      {"Pack.r09", true, "Pack.r10"},
      {"Pack.r99", true, "Pack.s00"},
      {"Pack.part1.rar", true, "Pack.part1.r00"},
      {"Pack", true, "Pack.r00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_volume_name(std::filesystem::path("/d") / vnk::core::path_from_utf8(c.name), c.old_numbering),
              std::filesystem::path("/d") / vnk::core::path_from_utf8(c.next))
        << c.name;
  }
}

// Trailing dots and spaces are dropped but a leading space stays. When nothing usable remains, as
// with .part2.rar, a device name or the temporary folder's name, the fixed name "Bo mod" is used.
TEST(PackFolderName, FromArchiveNames) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/d/Pack Demo FC26 v2.part1.rar", "Pack Demo FC26 v2"},
      {"/d/Pack Demo. .RAR", "Pack Demo"},
      {"/d/Pack.r00", "Pack"},
      {"/d/Pack", "Pack"},
      {"/d/.part2.rar", "Bo mod"},
      {"/d/CON.rar", "Bo mod"},
      {"/d/ Pack.v2 .rar", " Pack.v2"},
      {"/d/.vnk_dang_giai_nen.rar", "Bo mod"},
      {"/d/Bản Đặc Biệt.part01.rar", "Bản Đặc Biệt"},
  };
  for (const auto& c : cases) EXPECT_EQ(pack_folder_name(u8path(c.path)), c.name) << c.path;
  EXPECT_EQ(pack_folder_name(invalid_path("/d/P", ".rar")), "Bo mod");
}

// A letter before FC spoils the token but a digit does not; after the number it is the reverse. At
// most one separator may stand between the two, so fc-26 counts and fc--26 does not.
TEST(Edition, TokenRules) {
  for (const char* yes : {"Pack Demo FC26 v2", "pack_fc-26", "FC 26 Pack", "fc26b", "2FC26", "Pack FC26", "Pack fc.26"})
    EXPECT_TRUE(has_edition_token(yes, "26")) << yes;
  for (const char* no : {"Pack Demo 26 v2", "EAFC26 Pack", "FC260", "FC2026", "fc--26", "fc-2", "fc2"})
    EXPECT_FALSE(has_edition_token(no, "26")) << no;
  EXPECT_TRUE(has_edition_token("fc27 Pack", "27"));

  EXPECT_EQ(edition_from_name("Pack Demo FC26 v2"), core::GameEdition::Fc26);
  EXPECT_EQ(edition_from_name("Pack Demo FC 27"), core::GameEdition::Fc27);
  // Two editions in one name give no answer instead of the first one found.
  EXPECT_EQ(edition_from_name("Pack FC26 to FC27"), std::nullopt);
  EXPECT_EQ(edition_from_name("Pack Demo 26 v2"), std::nullopt);
}

TEST(NormalizedPackName, VersionsHashesAndCase) {
  const struct {
    const char* name;
    const char* normal;
  } cases[] = {
      {"Pack Demo FC26 v2", "pack demo fc26"},
      {"Pack  Demo   FC26 (v2.1)", "pack demo fc26"},
      {"Pack Demo FC26 [V2b]", "pack demo fc26"},
      {"Pack Demo FC26 v2, final", "pack demo fc26 final"},
      {"Pack Demo FC26 #3", "pack demo fc26"},
      {"Pack#3x#y Demo", "pack demo"},
      {"Pack (Demo) FC26", "pack (demo) fc26"},
      {"Pack Demo ver2", "pack demo ver2"},
      {"v1.0-beta v2. v2..1", "v1.0-beta v2. v2..1"},
      {"v2", ""},
      {"Pack ()", "pack ()"},
      {"PACK ĐẶC BIỆT v2", "pack đặc biệt"},
      {"\u3000Pack\u00A0Demo\t", "pack demo"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized_pack_name(c.name), c.normal) << c.name;
}

}  // namespace
}  // namespace vnk::import
